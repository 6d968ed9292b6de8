# Set-up and everyday commands of the VNX Expense Reporting System.
#   make run            install what the program needs, build the program alone and start it in
#                       the current directory
#   make test           install the test tools too, build everything and run every test
#   make bench          build and run the benchmarks
#   make test-sanitize  build everything with AddressSanitizer and UndefinedBehaviorSanitizer
#                       in build-asan and run every test there
#   make install        install into PREFIX (default /usr/local)
BUILD    ?= build
BUILD_ASAN ?= build-asan
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# What the program needs to be built and to run (RE2: the rules' regular expressions).
RUN_PACKAGES := cmake g++ make pkg-config libncurses-dev libsqlite3-dev libofx-dev libpq-dev \
                libre2-dev
# What the tests and benchmarks need besides: GoogleTest, Google Benchmark, a terminal emulator
# for the end-to-end tests, the accounting tools whose strict checks read our journals, the
# manual page reader, the readers and drawers of the charts, and a PostgreSQL server of their
# own.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev tmux hledger ledger beancount man-db \
                 libpng-dev librsvg2-bin libxml2-utils chromium postgresql
# The test packages a build with its tests needs to be configured at all.
TEST_BUILD_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DEXPENSE_WERROR=$(if $(CI),ON,OFF)

# $(call missing,PACKAGES): a shell command that prints the packages of the list not installed.
missing = for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || echo $$p; \
	done

# $(call install_missing,PACKAGES): installs the packages of the list not installed with apt-get
# as root; otherwise names them with the line that installs them, and fails.
define install_missing
	@missing="$$($(call missing,$(1)) | xargs)"; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "These Debian packages are missing: $$missing"; \
	    echo "Install them with: sudo apt-get install $$missing"; exit 1; \
	  fi; \
	fi
endef

.PHONY: deps deps-run configure configure-run build run test bench test-sanitize install clean

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

deps:
	$(call install_missing,$(RUN_PACKAGES) $(TEST_PACKAGES))

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=ON >/dev/null

# The program alone: its tests are configured only where what they need to be configured is
# installed, so that a machine without GoogleTest builds and runs the program, and a build
# folder made by make test keeps its tests.
configure-run: deps-run
	@testing=ON; [ -z "$$($(call missing,$(TEST_BUILD_PACKAGES)))" ] || testing=OFF; \
	echo "cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=$$testing"; \
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=$$testing >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target expense
	$(BUILD)/app/expense $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

test-sanitize: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_FLAGS) -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DEXPENSE_SANITIZE=ON >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

install: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target expense expense-tool
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
