# Unity builds: each C++ target compiles its sources a batch at a time, as one translation unit
# per batch. With the precompiled headers parsing is cheap, and what is left of a file's compile
# time is mostly the inline Qt and standard library code it instantiates and optimises: a batch
# does that once instead of once per file. Batches of PENDREC_UNITY_BATCH files keep both cores
# busy (the libraries on the host's path have up to twenty files each).
# Turn off with -DPENDREC_UNITY=OFF (for example to check that every file compiles on its own).
# Off by default behind a compiler launcher such as ccache, like the precompiled headers: there a
# change to one file would recompile its whole batch instead of one file out of the cache.
#
# Files in one batch share a translation unit, so two of them must not define the same name with
# internal linkage (an unnamed namespace or `static`) differently; file-local helpers that would
# clash are named after what they do in their file.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(_pendrec_unity_default OFF)
else()
  set(_pendrec_unity_default ON)
endif()
option(PENDREC_UNITY "Compile each target's sources in batches, one translation unit per batch"
       ${_pendrec_unity_default})
set(PENDREC_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")

if(PENDREC_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PENDREC_UNITY_BATCH})
endif()
