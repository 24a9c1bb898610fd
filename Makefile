# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test

run:
	scripts/bootstrap
	BUILD_DIR=$(BUILD_DIR) scripts/build
	$(BUILD_DIR)/apps/settings/mirn-settings

test:
	scripts/bootstrap
	BUILD_DIR=$(BUILD_DIR) scripts/build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
