# The two set-up commands: `make demo` and `make test`. Both install what is
# missing, configure and build: the demo only the program and its helpers,
# the tests everything.
BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# A build's progress lines, and the tests that passed, are left out.
QUIET_BUILD = sh scripts/quiet.sh '^\[ *[0-9]+%\] (Built target|Building|Linking|Generating)|^Consolidate compiler generated'
QUIET_TESTS = sh scripts/quiet.sh '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +\#[0-9]+: .* +Passed +[0-9.]+ sec$$|^Internal ctest changing'

.PHONY: all deps configure build programs demo test sanitize bench deb clean

all: build

deps:
	@sh scripts/install-deps.sh

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps configure
	@echo "Building everything in $(BUILD)/"
	@$(QUIET_BUILD) cmake --build $(BUILD) -j $(JOBS)

# The program and its helpers, with only the packages they need.
programs:
	@sh scripts/install-deps.sh --program
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@echo "Building the program and its helpers in $(BUILD)/"
	@$(QUIET_BUILD) cmake --build $(BUILD) -j $(JOBS) --target kel_programs

demo: programs
	@sh scripts/demo.sh $(BUILD)

# ctest's summary on success; a failing test's output in full.
test: build
	@$(QUIET_TESTS) ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --no-tests=error

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON >/dev/null
	@echo "Building everything under the sanitizers in $(BUILD)-asan/"
	@$(QUIET_BUILD) cmake --build $(BUILD)-asan -j $(JOBS)
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  $(QUIET_TESTS) ctest --test-dir $(BUILD)-asan -j $(JOBS) --output-on-failure --no-tests=error

bench: deps
	@sh bench/run.sh --scale

# The Debian package, made apart in build-deb/ as a packager would: only the
# program and its helpers, built with the distribution's hardening flags,
# installed under /usr and stripped; then checked. The Maintainer field is
# MAINTAINER="Name <address>" if given, else from DEBFULLNAME and DEBEMAIL,
# else from git's user.
deb:
	@sh scripts/install-deps.sh --deb
	@maintainer=$$(sh scripts/deb-maintainer.sh) && \
	  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$$1"; } && \
	  cmake -S . -B $(BUILD)-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DKEL_BUILD_TESTS=OFF -DKEL_BUILD_BENCH=OFF -DKEL_DEBIAN_PACKAGE=ON \
	  "-DKEL_DEB_MAINTAINER=$$maintainer" \
	  "-DCMAKE_C_FLAGS=$$(flags CPPFLAGS) $$(flags CFLAGS)" \
	  "-DCMAKE_CXX_FLAGS=$$(flags CPPFLAGS) $$(flags CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(flags LDFLAGS)" >/dev/null
	@echo "Building the package's programs in $(BUILD)-deb/"
	@$(QUIET_BUILD) cmake --build $(BUILD)-deb -j $(JOBS)
	@rm -f $(BUILD)-deb/kel-lst_*.deb
	@cd $(BUILD)-deb && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }; }
	@sh scripts/check-deb.sh $(BUILD)-deb/kel-lst_*.deb
	@echo "The package: $$(ls $(BUILD)-deb/kel-lst_*.deb)"

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-release $(BUILD)-deb $(BUILD)-layout
