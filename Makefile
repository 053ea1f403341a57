# Wraps CMake. `make run` and `make test` set everything up first.
BUILD ?= build
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the font need.
PACKAGES = cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  libpng-dev zlib1g-dev libsdl2-dev console-setup-linux tmux xvfb xdotool x11-apps \
  clang libclang-rt-14-dev

.PHONY: all build setup run test bench clean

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

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
