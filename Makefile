# Wraps CMake. `make run` and `make test` set everything up first: each
# installs the Debian packages it needs and nothing more.
BUILD ?= build
JOBS ?= $(shell nproc)
# ON in CI: a new warning fails the build.
WERROR ?= OFF

# What building and running the program need (console-setup-linux: the font,
# which the build reads into the program).
RUN_PACKAGES = cmake g++ make pkg-config libpng-dev zlib1g-dev libsdl2-dev console-setup-linux \
  libcli11-dev nlohmann-json3-dev
# What the tests need besides: GoogleTest and Benchmark, the terminal and
# window end-to-end tools, clang for the sanitizers and fuzzers, clang-format
# and clang-tidy, strace for the fault injections.
TEST_PACKAGES = libgtest-dev libgmock-dev libbenchmark-dev tmux xvfb xdotool x11-apps \
  clang libclang-rt-14-dev clang-format clang-tidy time appstream desktop-file-utils bash-completion \
  ncurses-term strace

# What make deb needs besides (debian/control's Build-Depends are the run
# packages above), and lintian for its test (make test installs them too).
DEB_PACKAGES = debhelper devscripts dpkg-dev fakeroot lintian
DEB = build-deb

# What make bench needs besides: counters of instructions (perf where the
# machine lets it count, valgrind otherwise) and the interpreters of the
# inventory's peers (bench/peers).
BENCH_PACKAGES = valgrind linux-perf python3 mawk

# What the web front end needs besides (make web, web-test): Debian's
# emscripten with the acorn module its optimizer loads, Chromium for the test,
# and Node.js with npm (for puppeteer-core) unless a Node.js with npm is there.
WEB_PACKAGES = emscripten node-acorn chromium nodejs npm
WEB = build-web
# Debian's emcc finds acorn here.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: all build run install test unit-tests lint sanitize fuzz bench format format-check clean setup-run setup-test setup-bench \
  setup-web web web-test setup-deb deb deb-test
FUZZ_SECONDS ?= 20
# One libFuzzer program per source, as tests/fuzzers/CMakeLists.txt builds them.
FUZZERS = $(basename $(notdir $(wildcard tests/fuzzers/fuzz_*.cpp)))
SOURCES = $(shell git ls-files '*.cpp' '*.h')
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUCLIVO_WERROR=$(WERROR)

all: build

# Installs the missing packages of $(1) with apt-get, as root or through
# passwordless sudo; otherwise prints the one command to run.
define install
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "setup: installing $$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; \
	  elif sudo -n true 2>/dev/null; then SUDO="sudo -n"; \
	  else echo "setup: missing Debian packages. Run this, then make again:"; \
	       echo "  sudo apt-get update && sudo apt-get install -y $$missing"; exit 1; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

setup-run:
	$(call install,$(RUN_PACKAGES))

setup-test:
	$(call install,$(RUN_PACKAGES) $(TEST_PACKAGES) $(DEB_PACKAGES))

setup-bench:
	$(call install,$(RUN_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES))

setup-deb:
	$(call install,$(RUN_PACKAGES) $(DEB_PACKAGES))

setup-web:
	$(call install,$(RUN_PACKAGES) $(filter-out $(if $(shell command -v npm),nodejs npm),$(WEB_PACKAGES)))

# The program alone.
build: setup-run
	$(CONFIGURE) -DNUCLIVO_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target nuclivo

run: build
	./$(BUILD)/nuclivo

# The program, its manual page, and its desktop entry and icon, under
# PREFIX, below DESTDIR when that is set (a package's staging directory).
PREFIX ?= /usr/local
install: setup-run
	$(CONFIGURE) -DNUCLIVO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target nuclivo nuclivo_icon_png
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The Debian package, $(DEB)/nuclivo_*.deb: built from a copy of the tree's
# files in $(DEB)/nuclivo, since dpkg-buildpackage writes into the parent of
# the tree it builds and cleans the tree first.
deb: setup-deb
	rm -rf $(DEB)
	mkdir -p $(DEB)/nuclivo
	git ls-files -z --cached --others --exclude-standard | \
	  xargs -0 sh -c 'for f; do [ ! -e "$$f" ] || cp -P --parents "$$f" "$$0" || exit 255; done' $(DEB)/nuclivo
	cd $(DEB)/nuclivo && DEB_BUILD_OPTIONS=parallel=$(JOBS) dpkg-buildpackage -us -uc -b

# The package: lintian's checks, then the program run from its files.
deb-test: setup-test deb
	lintian --fail-on error,warning --info $(DEB)/nuclivo_*.deb
	tests/install/deb_test.sh $(DEB)/nuclivo_*.deb "$(RUN_PACKAGES)"

# Every test: the format check, the unit and end-to-end tests (the layer
# check among them), clang-tidy, again under AddressSanitizer and
# UndefinedBehaviorSanitizer, each fuzz target for a bounded time, the web page
# in headless Chromium, then the Debian package.
test: format-check unit-tests lint sanitize fuzz web-test deb-test

unit-tests: setup-test
	$(CONFIGURE) -DNUCLIVO_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# clang-tidy with the checks of .clang-tidy on every source of the tree (not
# the generated ones in the build); any finding fails.
LINTED = '^$(CURDIR)/(app|bench|calc|console|core|decay|frontends|help|image|main|sessionlog|system|tests|tools)/'
lint: setup-test
	$(CONFIGURE) -DNUCLIVO_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet $(LINTED) >$(BUILD)/lint.log 2>&1 \
	  || { grep -A4 -E '(warning|error):' $(BUILD)/lint.log | head -100; exit 1; }

sanitize: setup-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNUCLIVO_SANITIZE=ON -DNUCLIVO_WINDOW=OFF \
	  -DNUCLIVO_WERROR=$(WERROR) >/dev/null
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -E 'Window|Terminal'

fuzz: setup-test
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNUCLIVO_FUZZ=ON -DNUCLIVO_WINDOW=OFF -DNUCLIVO_WERROR=$(WERROR) >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@for f in $(FUZZERS); do \
	  mkdir -p build-fuzz/corpus/$$f; \
	  echo "fuzz: $$f for $(FUZZ_SECONDS) s"; \
	  ./build-fuzz/tests/fuzzers/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=0 build-fuzz/corpus/$$f tests/fuzzers/corpus/$$f 2>build-fuzz/$$f.log \
	    || { tail -40 build-fuzz/$$f.log; exit 1; }; \
	done

# The program in a web page: the site in $(WEB)/site/ (index.html, nuclivo.js,
# nuclivo.wasm, the inventory page inventory.html with nuclivo calc in
# nuclivo-calc.js and .wasm, the icon, the manifest and the service worker)
# and the page in one file, $(WEB)/nuclivo.html; with the console font that a native
# nuclivo_fontgen writes as C++ source and the icon the native nuclivo_icon
# draws, both built in $(WEB)/native with the native program the web test
# compares against.
web: setup-web
	cmake -S . -B $(WEB)/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUCLIVO_TESTS=OFF -DNUCLIVO_WINDOW=OFF >/dev/null
	cmake --build $(WEB)/native -j $(JOBS) --target nuclivo_fontgen nuclivo_icon_png
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DNUCLIVO_FONTGEN=$(abspath $(WEB)/native/tools/fontgen/nuclivo_fontgen) \
	  -DNUCLIVO_ICON=$(abspath $(WEB)/native/icons/512x512/apps/nuclivo.png) >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(WEB) -j $(JOBS)

# The pages in headless Chromium, against the native program's run of the
# same keys and the native calc's of the same inventory.
web-test: web tests/web/node_modules/.package-lock.json
	cmake --build $(WEB)/native -j $(JOBS) --target nuclivo
	node tests/web/page.test.mjs $(WEB) $(WEB)/native/nuclivo

tests/web/node_modules/.package-lock.json: tests/web/package-lock.json | setup-web
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund

bench: setup-bench
	$(CONFIGURE) -DNUCLIVO_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target nuclivo nuclivo_bench
	./$(BUILD)/bench/nuclivo_bench
	bench/whole_process.sh $(BUILD)/nuclivo
	bench/terminal_idle.sh $(BUILD)/nuclivo
	bench/inventory_rows.sh $(BUILD)/nuclivo

format: setup-test
	clang-format -i $(SOURCES)

format-check: setup-test
	clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf $(BUILD) build-asan build-fuzz $(WEB) $(DEB)
