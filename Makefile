# make run   set up the machine, build, and start the program
# make test  set up the machine, build, and run every test
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test clean

all: build

setup:
	bash scripts/setup

configure:
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

run: setup build
	./build/bin/brevane

test: setup build
	ctest --preset default -j $(JOBS)

clean:
	rm -rf build build-asan build-bench
