# Entry points: `make run`, `make demo`, `make test`, `make bench` and `make fuzz`. Each installs what
# is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The tests mostly wait, on services of their own, on X input and on pages holding still for
# seconds, so twice as many run at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))

.PHONY: run demo test bench fuzz

# `run` and `demo` build the program they start, not the tests and benchmarks.
run:
	scripts/bootstrap
	BUILD_DIR=$(BUILD_DIR) BUILD_TARGET=mirn-settings scripts/build
	$(BUILD_DIR)/apps/settings/mirn-settings

# The program on a simulated device kept in the build folder, never on the machine's own state.
demo:
	scripts/bootstrap
	BUILD_DIR=$(BUILD_DIR) BUILD_TARGET=mirn-settings scripts/build
	MIRN_DEVICE_STATE=$(abspath $(BUILD_DIR))/demo/device.json $(BUILD_DIR)/apps/settings/mirn-settings

# The benchmarks are no test: `make test` leaves them out of the build, `make bench` builds them.
test:
	scripts/bootstrap
	BUILD_DIR=$(BUILD_DIR) scripts/build -DMIRN_BUILD_BENCHMARKS=OFF
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS)

bench:
	scripts/bootstrap
	BUILD_DIR=$(BUILD_DIR) scripts/build -DMIRN_BUILD_BENCHMARKS=ON

# Fuzzes every target for FUZZ_SECONDS (60) each; see scripts/fuzz for the other knobs.
fuzz:
	scripts/bootstrap --fuzz
	scripts/fuzz
