# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)
RUN_DIR   ?= $(BUILD_DIR)/run-data


.PHONY: run test deps build build-asan test-main test-asan clean

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_DIR)/build.ninja:
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DR5D_SANITIZE=ON -DR5D_BENCH=OFF

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)

test-main: build
	cd $(BUILD_DIR) && R5D_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_DIR) && R5D_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# All tests headless, then once more under AddressSanitizer + UBSan.
test: deps
	$(MAKE) --no-print-directory test-main
	$(MAKE) --no-print-directory test-asan

run: build
	@scripts/run-program "$(BUILD_DIR)" "$(RUN_DIR)"

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)

# The user guide's screenshots, made anew from the real windows (offscreen).
.PHONY: docs
docs: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target r5d-screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/docs/screenshots/r5d-screenshots resources/help/images
