// The two report procedures the report menu calls by name. Each prints its report of the
// period WRK::FROM_DATE .. WRK::TO_DATE (both days included) from TRANSACT.DAT on the printer,
// after rebuilding the index it reads, and returns when the last page is out. They take no
// parameters and return nothing; a printer failure is answered in the device-error box.
#pragma once

// The detailed expense report: by expense account (TRA::ACCT_KEY), with the account
// descriptions from ACCOUNTS.DAT.
void EXP_RPT();
// The expense summary by type: by transaction type (TRA::TYPE_KEY), with the type descriptions
// from TYPES.DAT.
void EXP_TYPE_RPT();
