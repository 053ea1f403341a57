# Wraps CMake. `make run` and `make test` set everything up first.
BUILD ?= build
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the font need.
PACKAGES = cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  libpng-dev zlib1g-dev libsdl2-dev console-setup-linux tmux xvfb xdotool x11-apps \
  clang libclang-rt-14-dev

.PHONY: all build setup run test unit-tests sanitize fuzz bench clean
FUZZ_SECONDS ?= 20
FUZZERS = fuzz_keydecoder fuzz_numbers fuzz_filenames fuzz_lineeditor fuzz_program

all: build

setup:
	@missing=$$(for p in $(PACKAGES); do \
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

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/nuclivo

# Every test: the unit and end-to-end tests, again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
test: unit-tests sanitize fuzz

unit-tests: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNUCLIVO_SANITIZE=ON -DNUCLIVO_WINDOW=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -E 'Window|Terminal'

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNUCLIVO_FUZZ=ON -DNUCLIVO_WINDOW=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@for f in $(FUZZERS); do \
	  mkdir -p build-fuzz/corpus/$$f; \
	  echo "fuzz: $$f for $(FUZZ_SECONDS) s"; \
	  ./build-fuzz/tests/fuzzers/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=0 build-fuzz/corpus/$$f tests/fuzzers/corpus/$$f 2>build-fuzz/$$f.log \
	    || { tail -40 build-fuzz/$$f.log; exit 1; }; \
	done

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target nuclivo_bench
	./$(BUILD)/bench/nuclivo_bench
	bench/whole_process.sh $(BUILD)/nuclivo
	bench/terminal_idle.sh $(BUILD)/nuclivo

clean:
	rm -rf $(BUILD) build-asan build-fuzz
