# `make run` and `make test` set up a fresh Debian machine themselves: they
# install the packages that are missing, build, then start or test the program.

PACKAGES := cmake ninja-build g++ make pkg-config python3 ccache \
	qt6-base-dev qt6-base-dev-tools qt6-declarative-dev libgl-dev qt6-image-formats-plugins qt6-translations-l10n \
	qcoro-qt6-dev qtkeychain-qt6-dev \
	libgtest-dev libgmock-dev googletest libbenchmark-dev \
	fontconfig libfontconfig1 libxkbcommon0 xkb-data dbus-daemon \
	xvfb at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi locales unicode-data valgrind
# unicode-data: the Unicode test of user-perceived characters the cutting
# tests check the cut against (the table itself is committed: tools/graphemes.py).
# valgrind: the start's cost is counted in instructions (tools/start_cost.py),
# and the start-up code's list is made from what a start runs (tools/start_order.py).
# The program's own locale: the tests check that numbers read and written
# under it are the same as under C.
LOCALE := ru_RU.UTF-8
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS ?= $(shell nproc)
# The compiler cache holds across checkouts in other folders: paths under
# this one are hashed as relative ones, and the sanitizer build's line tables
# do not tie an object to the folder it was first built in.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Nearly every file is compiled with a precompiled header, which the cache
# refuses unless told that the header's macros and the build's time macros
# do not change what it compiles.
export CCACHE_SLOPPINESS := pch_defines,time_macros
# Every sanitizer report fails its test; leaks that belong to Qt or its
# script engine, never to our code, are named with their reasons in the file.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:check_initialization_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tools/sanitizers/ubsan.supp

.PHONY: run test test-asan build build-asan deps clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Run: sudo apt-get update && sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi
	@if ! locale -a 2>/dev/null | grep -qix '$(subst .UTF-8,,$(LOCALE))\.utf-\?8'; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Generating the locale $(LOCALE)"; \
	    touch /etc/locale.gen; \
	    sed -i 's/^# *\($(LOCALE) UTF-8\)$$/\1/' /etc/locale.gen; \
	    grep -qx '$(LOCALE) UTF-8' /etc/locale.gen || echo '$(LOCALE) UTF-8' >> /etc/locale.gen; \
	    locale-gen; \
	  else \
	    echo "Missing locale $(LOCALE). Run: sudo sh -c \"echo '$(LOCALE) UTF-8' >> /etc/locale.gen && locale-gen\""; exit 1; \
	  fi; \
	fi

build: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	TAVLEN_DEMO=1 ./$(BUILD_DIR)/tavlen

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 120

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of their own. Tests labelled no-sanitizer stay out (see where
# the label is given for why).
build-asan: deps
	@[ -f $(ASAN_BUILD_DIR)/build.ninja ] || cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTAVLEN_SANITIZE=ON -DTAVLEN_BENCHMARKS=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD_DIR) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS) --timeout 300 -LE no-sanitizer

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
