# The two commands a new user needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: run test fuzz bench package deps deps-run build build-programs build-sanitize clean

run: build-programs
	@scripts/run-window.sh build

# Every test twice: as shipped, and under AddressSanitizer and UBSan.
test: build build-sanitize
	ctest --preset default -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Each fuzzer for FUZZ_SECONDS, from its seed corpus.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_SECONDS)

# glyphane-batch against the tools a user would otherwise pick, on real photographs;
# its compression levels against npm's PNG writers (installed by the script, into
# build-release/npm-peers); the window's run and the memory budget on them; the window's button against
# glyphane-batch on a real display; one large photograph on 1, 2 and 7 jobs; the
# preview on photographs of 48 and 100 megapixels; a share's start in a list of a million
# pairs split in 64; how soon a stop ends a run that decodes a 240-megapixel file,
# and eight such files within a budget of 1500M;
# the refusal of each hostile file of 1 KB or less.
bench: deps
	bench/compare-peers.sh build-release
	bench/compression-peers.sh build-release
	bench/metadata-cost.sh build-release
	bench/reader-peaks.sh build-release
	bench/keep-jpeg.sh build-release
	bench/window-and-budget.sh build-release
	bench/window-against-batch.sh build-release
	bench/one-large-image.sh build-release
	tests/app/with_window_manager.sh 1600x1000 1 build-release/bench/preview_redraw
	bench/shard-choice.sh build-release
	build-release/bench/text_look_cost
	build-release/bench/outline_cost
	bench/stop-during-decode.sh build-release
	bench/tiny-huge-budget.sh build-release
	bench/hostile-refusals.sh build-release

# A Debian package of the release build: build-release/glyphane_VERSION_ARCH.deb.
package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	cd build-release && cpack

# What `make run` starts, and nothing more: the tests are left out of the build
# folder until `make test` puts them back.
build-programs: deps-run
	cmake --preset default -DGLYPHANE_BUILD_TESTS=OFF
	cmake --build --preset default -j $(JOBS) --target glyphane glyphane-batch glyphane-display-check glyphane-samples

# The benchmarks are built with the tests, so that a change that breaks one is
# seen where the tests run, though only the release build measures with them.
build: deps
	cmake --preset default -DGLYPHANE_BUILD_TESTS=ON -DGLYPHANE_BUILD_BENCH=ON
	cmake --build --preset default -j $(JOBS)

build-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

# Installs only what is missing, so a machine that has everything asks nothing:
# running needs packages-run.txt, everything else packages-test.txt besides.
PACKAGE_LISTS = packages-run.txt packages-test.txt
deps-run: PACKAGE_LISTS = packages-run.txt
deps deps-run:
	@missing=$$(cat $(PACKAGE_LISTS) | grep -v '^\s*#' | grep -v '^\s*$$' | while read -r p; do \
		dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'ok installed' || echo "$$p"; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing: $$missing"; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

clean:
	rm -rf build build-sanitize build-fuzz build-release build-bench
