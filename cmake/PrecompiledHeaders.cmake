# Precompiled headers: most of a translation unit's compile time here is spent parsing Qt's
# headers (and GoogleTest's in the tests), the same ones in every file. Every C++ target that
# uses Qt reuses one precompiled header of its kind: Qt Core for libraries, the widget headers
# too for libraries and programs that link Qt Widgets, GoogleTest too for tests (with or without
# the widget headers, as the test links them). Turn off with
# -DPENDREC_PCH=OFF (for example to check that every file includes what it uses).
# Off by default behind a compiler launcher such as ccache: the cache already makes repeated
# builds fast, and a precompiled header would change every command line (a cold cache for
# everyone) and needs the cache's pch sloppiness to be cached at all.
option(PENDREC_PCH "Precompile the widely used Qt and GoogleTest headers per target"
       ${PENDREC_PLAIN_BUILD})

set(PENDREC_PCH_CORE
  <algorithm> <functional> <map> <memory> <optional> <string> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QMap> <QObject> <QString>
  <QStringList> <QVariant>)
set(PENDREC_PCH_WIDGETS
  <QApplication> <QComboBox> <QImage> <QLabel> <QLineEdit> <QPainter> <QTimer> <QToolButton>
  <QWidget>)
set(PENDREC_PCH_TEST <gtest/gtest.h>)

# Whether `target` reaches `wanted` through what it links (a static library's private links
# reach its users only as link items, so they do not count: their headers are not visible).
function(_pendrec_links target wanted result)
  set(seen "")
  set(todo ${target})
  set(found FALSE)
  while(todo AND NOT found)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    set(links "")
    get_target_property(type ${t} TYPE)
    if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} LINK_LIBRARIES)
    else()
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(l IN LISTS links)
      if(l MATCHES "^\\$<LINK_ONLY:" OR l MATCHES "^\\$<")
        continue()
      endif()
      foreach(w IN LISTS wanted)
        if(l STREQUAL w)
          set(found TRUE)
        endif()
      endforeach()
      list(APPEND todo ${l})
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(_pendrec_targets_in dir result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pendrec_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# One precompiled header per kind of target, compiled once and reused by every target of that
# kind (a header of its own per target cost as much as it saved: most targets have a handful of
# files). A header is only used with the flags it was made with: libraries are position
# independent code, executables position independent executables, hence separate owners.
function(_pendrec_pch_owner name pie links headers)
  if(TARGET ${name})
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pendrec_pch/${name}.cpp
       CONTENT "// Compiles the precompiled header shared by the targets of its kind.\n")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/pendrec_pch/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${links})
  # Nothing to moc in it: an empty moc file would only cost a compile.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  if(pie)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Gives every C++ target under `dir` that uses Qt the shared precompiled header of its kind.
function(pendrec_precompile_headers dir)
  if(NOT PENDREC_PCH)
    return()
  endif()
  _pendrec_targets_in(${dir} targets)
  set(widgets_headers ${PENDREC_PCH_CORE} ${PENDREC_PCH_WIDGETS})
  set(test_headers ${widgets_headers} ${PENDREC_PCH_TEST})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    if(NOT sources MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    _pendrec_links(${t} "Qt6::Core;Qt::Core;Qt6::Gui;Qt6::Widgets;Qt6::PrintSupport;Qt6::Test" qt)
    if(NOT qt)
      continue()
    endif()
    _pendrec_links(${t} "Qt6::Widgets;Qt::Widgets" widgets)
    _pendrec_links(${t} "GTest::gtest;GTest::gtest_main;GTest::GTest;GTest::Main;GTest::gmock;GTest::gmock_main" gtest)
    if(type STREQUAL "EXECUTABLE")
      if(gtest AND widgets)
        _pendrec_pch_owner(pendrec_pch_test ON "Qt6::Widgets;GTest::gtest"
                           "${test_headers}")
        set(owner pendrec_pch_test)
      elseif(gtest)
        _pendrec_pch_owner(pendrec_pch_test_core ON "Qt6::Core;GTest::gtest"
                           "${PENDREC_PCH_CORE};${PENDREC_PCH_TEST}")
        set(owner pendrec_pch_test_core)
      elseif(widgets)
        _pendrec_pch_owner(pendrec_pch_program ON "Qt6::Widgets" "${widgets_headers}")
        set(owner pendrec_pch_program)
      else()
        continue()
      endif()
    elseif(widgets)
      _pendrec_pch_owner(pendrec_pch_widgets OFF "Qt6::Widgets" "${widgets_headers}")
      set(owner pendrec_pch_widgets)
    else()
      _pendrec_pch_owner(pendrec_pch_core OFF "Qt6::Core" "${PENDREC_PCH_CORE}")
      set(owner pendrec_pch_core)
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()
