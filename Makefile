# Set-up and everyday commands of the VNX Expense Reporting System.
#   make run            build the program alone and start it in the current directory
#   make test           build everything and run every test
#   make bench          build and run the benchmarks
#   make test-sanitize  build everything with AddressSanitizer and UndefinedBehaviorSanitizer
#                       in build-asan and run every test there
#   make install        install into PREFIX (default /usr/local)
BUILD    ?= build
BUILD_ASAN ?= build-asan
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make pkg-config libncurses-dev libsqlite3-dev libofx-dev libgtest-dev \
            libgmock-dev libbenchmark-dev tmux hledger ledger beancount man-db libpng-dev \
            librsvg2-bin libxml2-utils chromium libpq-dev postgresql
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DEXPENSE_WERROR=$(if $(CI),ON,OFF)

.PHONY: deps configure build run test bench test-sanitize install clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "These Debian packages are missing:$$missing"; \
	    echo "Install them with: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target expense
	$(BUILD)/app/expense $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

test-sanitize: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DEXPENSE_SANITIZE=ON >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

install: configure
	cmake --build $(BUILD) -j $(JOBS) --target expense expense-tool
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
