# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
# Most tests wait on the simulated tester, timers or a server more than they
# compute: two at a time per core keeps the cores busy (the tests hold under
# that load).
TEST_JOBS ?= $(shell echo $$(( 2 * $$(nproc) )))
RUN_DIR   ?= $(BUILD_DIR)/run-data


.PHONY: run test deps build build-asan test-main test-asan clean

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The sanitizer half is built with clang: at -O0 with AddressSanitizer and
# UBSan it compiles the test code in about half the CPU time of g++, and a
# second compiler reads every file too. The release build stays with g++.
ASAN_CXX  ?= clang++-14

$(ASAN_DIR)/build.ninja:
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$(ASAN_CXX) -DR5D_SANITIZE=ON -DR5D_BENCH=OFF

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)

test-main: build
	cd $(BUILD_DIR) && R5D_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)

test-asan: build-asan
	cd $(ASAN_DIR) && R5D_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)

# All tests headless, then once more under AddressSanitizer + UBSan.
test: deps
	$(MAKE) --no-print-directory test-main
	$(MAKE) --no-print-directory test-asan

# The Debian package of the release build: build/r5d-xp_VERSION-1_ARCH.deb.
.PHONY: package
package: build
	cd $(BUILD_DIR) && cpack -G DEB

run: build
	@scripts/run-program "$(BUILD_DIR)" "$(RUN_DIR)"

# The fuzz targets (clang, ASan + UBSan) in their own build folder, each run
# for FUZZ_RUNS inputs from the seeds in fuzz/corpus; fails on any report.
# Not part of `make test`.
FUZZ_DIR  ?= build-fuzz
FUZZ_RUNS ?= 1000000
.PHONY: fuzz
fuzz:
	@scripts/install-deps fuzz
	@test -f $(FUZZ_DIR)/build.ninja || cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DR5D_FUZZ=ON -DR5D_TESTS=OFF -DR5D_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)

# The user guide's screenshots, made anew from the real windows (offscreen).
.PHONY: docs
docs: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target r5d-screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/docs/screenshots/r5d-screenshots resources/help/images
