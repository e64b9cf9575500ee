# Links with lld where it is installed (scripts/bootstrap installs it): GNU ld spends over a second
# on each program that links the static libraries and Qt, lld a fifth of that, and the tests are
# forty-odd such programs. Without lld, or with -DPENDREC_LLD=OFF, the compiler's default linker.
option(PENDREC_LLD "Link with lld when the compiler can use it" ON)
if(PENDREC_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" PENDREC_HAS_LLD)
  if(PENDREC_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
