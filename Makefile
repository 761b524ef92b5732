# The two commands of the README: `make run` and `make test`. Both set up what they need first.
JOBS ?= $(shell nproc)
CXX_FILES = $(shell git ls-files 'backend/*.cpp' 'backend/*.h' 'cloud_bridge/*.cpp' 'cloud_bridge/*.h' 'bench/*.cpp' 'bench/*.h')

.PHONY: run test setup setup-test setup-tidy frontend build build-test unit asan frontend-test e2e bench format format-check tidy clean

run: setup build
	./build/backend/shell/tavrin

test: setup-test format-check build-test unit asan frontend-test e2e

setup:
	scripts/setup

setup-test:
	scripts/setup --test

setup-tidy:
	scripts/setup --tidy

frontend:
	@if [ -f frontend/package.json ]; then npm --prefix frontend run --silent build; fi

build: frontend
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

build-test: frontend
	cmake --preset e2e >/dev/null
	cmake --build --preset e2e -j $(JOBS)

unit: build-test
	ctest --preset e2e -j $(JOBS)

asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

frontend-test:
	@if [ -f frontend/package.json ]; then \
	  npm --prefix frontend run --silent lint && npm --prefix frontend run --silent test; \
	fi

e2e: build-test
	@if [ -x scripts/e2e ]; then scripts/e2e; fi

bench: setup-test frontend
	scripts/bench

format:
	clang-format -i $(CXX_FILES)
	@if [ -f frontend/package.json ]; then npm --prefix frontend run --silent format; fi

# The C++ half; the front end's prettier check is part of its lint.
format-check:
	@clang-format --dry-run --Werror $(CXX_FILES)

# Not part of `test`: it takes minutes.
tidy: setup-tidy
	JOBS=$(JOBS) scripts/tidy

clean:
	rm -rf build build-e2e build-asan build-bench frontend/dist
