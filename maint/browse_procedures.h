// The browse tables as procedures, called by name through the procedure table: the list of
// expense transactions from the main menu, and the lists of transaction types and expense
// accounts from the file maintenance menu and, as pick lists, from the transaction form; and the
// names the pick lists are called by.
#pragma once

#include <string_view>

void SHOW_TRANS();
void SHOW_TYPES();
void SHOW_ACCTS();

namespace maint {

// The names under which browse tables are called as pick lists (WRK::REQUEST 4): the types and
// the accounts from the transaction form, the list of directories from SET_COMP.
inline constexpr std::string_view kTypesPickList = "SHOW_TYPES";
inline constexpr std::string_view kAccountsPickList = "SHOW_ACCTS";
inline constexpr std::string_view kDirectoriesPickList = "SHOW_COMPS";
inline constexpr std::string_view kPickLists[] = {kTypesPickList, kAccountsPickList,
                                                  kDirectoriesPickList};

}  // namespace maint
