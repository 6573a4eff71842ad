# Kivora: `make test` builds with AddressSanitizer and UBSan and runs every test, then builds
# and runs them again optimised;
# `make bench` builds optimised and runs the benchmarks; `make fuzz` builds and runs the fuzz targets.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
TEST_RELEASE_DIR := build/test-release
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
RUN_DIR := build/run

.PHONY: deps test bench fuzz format clean

deps:
	scripts/install-deps

# `make install` builds the program optimised and installs it with its desktop entry and file
# types under PREFIX (default /usr/local), then refreshes the desktop's caches when it can.
PREFIX ?= /usr/local
.PHONY: install
install: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target kivora
	cmake --install $(RUN_DIR) --prefix $(PREFIX)
	-update-mime-database $(PREFIX)/share/mime
	-update-desktop-database $(PREFIX)/share/applications

# `make run` builds the program optimised and starts it.
.PHONY: run
run: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target kivora
	$(RUN_DIR)/app/kivora

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)
	# The same suite optimised, where undefined behaviour shows that the debug build hides.
	cmake -S . -B $(TEST_RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(TEST_RELEASE_DIR) -j $(JOBS)
	cd $(TEST_RELEASE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF -DKVR_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# `make fuzz` builds the fuzz targets with clang 19 and runs each over its seeds for a short
# while (FUZZ_SECONDS, default 10) as a CTest case.
FUZZ_SECONDS ?= 10
fuzz: deps
	JOBS=$(JOBS) fuzz/build_and_run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# One pinned clang-format, so that every machine formats the same way; then the naming check of
# .clang-tidy over every source that the build compiles, tests and benchmarks included. The
# check needs only the compile database, so $(TIDY_DIR) is configured and never built.
CLANG_FORMAT ?= clang-format-19
RUN_CLANG_TIDY ?= run-clang-tidy-19
TIDY_DIR := build/tidy
format:
	git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 $(CLANG_FORMAT) -i --style=file
	cmake -S . -B $(TIDY_DIR) -G Ninja -DKVR_BENCH=ON > /dev/null
	$(RUN_CLANG_TIDY) -quiet -j $(JOBS) -p $(TIDY_DIR) -header-filter='^$(CURDIR)/' \
	  -extra-arg=-w '^$(CURDIR)/(?!build/)'

clean:
	rm -rf build
