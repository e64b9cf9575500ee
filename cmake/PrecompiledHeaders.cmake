# Precompiled headers: most of a translation unit's compile time here is spent parsing Qt's
# headers (and GoogleTest's in the tests), the same ones in every file. Each C++ target gets one
# precompiled header made of the widely used ones it can reach: Qt Core for every target, the
# widget headers for targets that link Qt Widgets, GoogleTest for tests. Turn off with
# -DPENDREC_PCH=OFF (for example to check that every file includes what it uses).
# Off by default behind a compiler launcher such as ccache: the cache already makes repeated
# builds fast, and a precompiled header would change every command line (a cold cache for
# everyone) and needs the cache's pch sloppiness to be cached at all.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(_pendrec_pch_default OFF)
else()
  set(_pendrec_pch_default ON)
endif()
option(PENDREC_PCH "Precompile the widely used Qt and GoogleTest headers per target"
       ${_pendrec_pch_default})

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

# Gives every C++ target under `dir` with a few source files its precompiled header.
function(pendrec_precompile_headers dir)
  if(NOT PENDREC_PCH)
    return()
  endif()
  _pendrec_targets_in(${dir} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # A header made for one or two files costs about what it saves.
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 3)
      continue()
    endif()
    _pendrec_links(${t} "Qt6::Core;Qt::Core;Qt6::Gui;Qt6::Widgets;Qt6::PrintSupport;Qt6::Test" qt)
    if(NOT qt)
      continue()
    endif()
    set(headers ${PENDREC_PCH_CORE})
    _pendrec_links(${t} "Qt6::Widgets;Qt::Widgets" widgets)
    if(widgets)
      list(APPEND headers ${PENDREC_PCH_WIDGETS})
    endif()
    _pendrec_links(${t} "GTest::gtest;GTest::gtest_main;GTest::GTest;GTest::Main;GTest::gmock;GTest::gmock_main" gtest)
    if(gtest)
      list(APPEND headers ${PENDREC_PCH_TEST})
    endif()
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${t} PRIVATE ${headers})
  endforeach()
endfunction()
