# The two set-up commands: `make demo` and `make test`. Both install what is
# missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)
# The Maintainer field of `make deb`'s package: MAINTAINER="Name <address>".
MAINTAINER ?= the kel_lst authors
MAKEFLAGS += --no-print-directory

.PHONY: all deps build demo test sanitize bench deb clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@sh scripts/demo.sh $(BUILD)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --test-dir $(BUILD)-asan -j $(JOBS) --output-on-failure

bench: deps
	@sh bench/run.sh

# The Debian package, made apart in build-deb/ as a packager would: only the
# program and its helpers, installed under /usr and stripped; then checked.
deb:
	@sh scripts/install-deps.sh --deb
	@cmake -S . -B $(BUILD)-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DKEL_BUILD_TESTS=OFF -DKEL_BUILD_BENCH=OFF -DKEL_DEBIAN_PACKAGE=ON \
	  "-DKEL_DEB_MAINTAINER=$(MAINTAINER)" >/dev/null
	@cmake --build $(BUILD)-deb -j $(JOBS)
	@rm -f $(BUILD)-deb/kel-lst_*.deb
	@cd $(BUILD)-deb && cpack -G DEB >/dev/null
	@sh scripts/check-deb.sh $(BUILD)-deb/kel-lst_*.deb
	@echo "The package: $$(ls $(BUILD)-deb/kel-lst_*.deb)"

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-release $(BUILD)-deb $(BUILD)-layout
