# The set-up commands of the README. Each installs what is missing first (`make run` and
# `make package` the run set of scripts/install-deps.sh, the others the test set); builds are quiet
# (one progress line, and what the compiler reports in full).
JOBS ?= $(shell nproc)
PRESET ?= default
export JOBS
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# What the package installs: the programs, the bundled question and the manual pages.
INSTALLED_TARGETS = companion companion-backend companion_bundled_question companion_manpages

.PHONY: run test bench soak package install format deps-run deps-test clean

deps-run:
	@./scripts/install-deps.sh run

deps-test:
	@./scripts/install-deps.sh test

# The app, companion-backend and the bundled question the app runs on; the tests are built by
# `make test`.
run: deps-run
	@./scripts/build.sh $(PRESET) companion companion-backend companion_bundled_question
	@./scripts/run-app.sh build/$(PRESET) $(ARGS)

test: deps-test
	@./scripts/build.sh $(PRESET)
	ctest --preset $(PRESET) -j $(JOBS)

# The benchmarks, in the optimised build (they share build/default with `make run` and `make test`):
# each repeated and reported as median and spread. `make soak` runs the long idle soak of the
# window alone (30 minutes; SOAK_ARGS="MINUTES SECONDS_BETWEEN_SAMPLES" for another length).
bench: deps-test
	@./scripts/build.sh bench
	@./scripts/run-bench.sh build/default

soak: deps-test
	@./scripts/build.sh bench
	@./scripts/run-bench.sh --soak build/default $(SOAK_ARGS)

# The Debian package: build/$(PRESET)/package/companion_<version>_<arch>.deb.
package: deps-run
	@./scripts/build.sh $(PRESET) $(INSTALLED_TARGETS)
	@cd build/$(PRESET) && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }; } && \
	  echo "package: build/$(PRESET)/$$(ls package/*.deb)"

# Installs the package with apt (so that `apt remove companion` takes it away again).
install: package
	$(SUDO) apt-get install -y ./build/$(PRESET)/package/companion_*.deb

format:
	@./scripts/check-format.sh --fix

clean:
	rm -rf build
