# Unity builds: each C++ target compiles its sources a batch at a time, as one translation unit
# per batch. With the precompiled headers parsing is cheap, and what is left of a file's compile
# time is mostly the inline Qt and standard library code it instantiates and optimises: a batch
# does that once instead of once per file. Batches of up to PENDREC_UNITY_BATCH files: sixteen
# built the host a tenth faster than eight and as fast as one batch per target, and keep the
# largest translation unit (and what one edit recompiles) bounded.
# Turn off with -DPENDREC_UNITY=OFF (for example to check that every file compiles on its own).
# Off by default behind a compiler launcher such as ccache, like the precompiled headers: there a
# change to one file would recompile its whole batch instead of one file out of the cache.
#
# Files in one batch share a translation unit, so no two files of a target may both define a
# name with internal linkage (in an unnamed namespace or `static`): file-local helpers are named
# after what they are in their file, and a helper two test files need lives in their support file.
option(PENDREC_UNITY "Compile each target's sources in batches, one translation unit per batch"
       ${PENDREC_PLAIN_BUILD})
set(PENDREC_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")

if(PENDREC_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PENDREC_UNITY_BATCH})
endif()
