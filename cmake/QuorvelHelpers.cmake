# qcnc_precompiled_headers()
# The two precompiled headers every target shares (cmake/pch/): one for the
# libraries and tests without widgets, one with them. Made once each, in two
# small targets of their own: one per target would be some forty copies of a
# hundred megabytes. They hold only Qt's Core, Gui and Widgets headers, which
# read none of the per-target definitions (QT_SQL_LIB and the like), and every
# target is compiled with the same options, so each target can use them.
function(qcnc_precompiled_headers)
  set(unit ${PROJECT_BINARY_DIR}/pch/pch_unit.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "// The precompiled header's own translation unit.\n")
  add_library(qcnc_pch_core STATIC ${unit})
  target_link_libraries(qcnc_pch_core PRIVATE Qt5::Core)
  target_precompile_headers(qcnc_pch_core PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/core_pch.h)
  add_library(qcnc_pch_gui STATIC ${unit})
  target_link_libraries(qcnc_pch_gui PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets)
  target_precompile_headers(qcnc_pch_gui PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/gui_pch.h)
endfunction()

# qcnc_use_precompiled_headers(<target> core|gui)
# GCC takes the shared header whatever the target defines besides; clang
# refuses one made with other definitions, so a clang build (the fuzz
# targets) compiles one for each target.
function(qcnc_use_precompiled_headers target kind)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM qcnc_pch_${kind})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}_pch.h)
  endif()
endfunction()

# qcnc_folder_of(<var> <name>)
# The folder a library or test set belongs to: a feature folder's widgets
# target, <folder>_ui, is of <folder>; anything else is its own name.
function(qcnc_folder_of var name)
  if(name MATCHES "^(.+)_ui$" AND CMAKE_MATCH_1 IN_LIST QCNC_FOLDERS)
    set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${var} ${name} PARENT_SCOPE)
  endif()
endfunction()

# qcnc_check_links(<folder> <what> <links...>)
# The floors of the build: a folder's libraries are linked as Qcnc::<folder>
# or Qcnc::<folder>_ui (aliases, so that a misspelt or missing one fails at
# configure time, not as an unresolved symbol), and only folders listed
# before <folder> in QCNC_FOLDERS may be linked.
function(qcnc_check_links folder what)
  list(FIND QCNC_FOLDERS ${folder} own)
  foreach(link IN LISTS ARGN)
    if(link MATCHES "^Qcnc::(.+)$")
      qcnc_folder_of(linked ${CMAKE_MATCH_1})
      list(FIND QCNC_FOLDERS ${linked} other)
      if(own GREATER_EQUAL 0 AND other GREATER_EQUAL 0 AND NOT other LESS own AND NOT linked STREQUAL folder)
        message(FATAL_ERROR "${what} links ${link}, a folder built after ${folder} (see QCNC_FOLDERS)")
      endif()
    elseif(link IN_LIST QCNC_FOLDERS)
      message(FATAL_ERROR "${what} links ${link}: link the folder as Qcnc::${link}")
    endif()
  endforeach()
endfunction()

# qcnc_widget_links(<var> <links...>)
# The links among the given ones that bring the widgets in, followed through
# their public links: Qt's Widgets, and every library made with GUI. Each
# entry is the link as given, followed by what it brings in brackets when
# that is not the link itself ("Qt5::OpenGL [Qt5::Widgets]").
function(qcnc_widget_links var)
  set(result)
  foreach(top IN LISTS ARGN)
    set(found)
    set(seen)
    set(todo ${top})
    while(todo)
      list(POP_FRONT todo link)
      if(link IN_LIST seen OR NOT TARGET ${link})
        continue()
      endif()
      list(APPEND seen ${link})
      get_target_property(real ${link} ALIASED_TARGET)
      if(NOT real)
        set(real ${link})
      endif()
      get_target_property(gui ${real} QCNC_GUI)
      if(link STREQUAL "Qt5::Widgets" OR gui)
        list(APPEND found ${link})
        continue()
      endif()
      # A static library's private links arrive as $<LINK_ONLY:...>, which
      # names no target: they reach the final link but bring no headers.
      get_target_property(next ${real} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND todo ${next})
      endif()
    endwhile()
    if(found STREQUAL top)
      list(APPEND result ${top})
    elseif(found)
      list(JOIN found ", " found)
      list(APPEND result "${top} [${found}]")
    endif()
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# qcnc_library(<name> [GUI] SOURCES ... [LINKS ...])
# One static library per folder, also known as Qcnc::<name>; includes are
# written from the project root ("core/Postable.h"). A feature folder with
# widgets builds two: its logic, <folder>, and its widgets, <folder>_ui (the
# files of its ui/), which links the logic. GUI libraries get the widget
# headers precompiled as well. A library without GUI is logic: it may link
# nothing that brings the widgets in (Qt's Widgets, a GUI library, directly
# or through their public links), and a widget header in one of its files
# stops the compile (cmake/no_widgets), so its logic runs and tests without
# a display.
function(qcnc_library name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LINKS" ${ARGN})
  qcnc_folder_of(folder ${name})
  qcnc_check_links(${folder} "Library ${name}" ${A_LINKS})
  if(NOT A_GUI)
    qcnc_widget_links(widgets ${A_LINKS})
    if(widgets)
      list(JOIN widgets ", " widgets)
      message(FATAL_ERROR "Library ${name} is logic but links widgets (${widgets}): "
                          "move what needs them to ${folder}_ui")
    endif()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  add_library(Qcnc::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  if(A_GUI)
    set_target_properties(${name} PROPERTIES QCNC_GUI ON)
    qcnc_use_precompiled_headers(${name} gui)
  else()
    qcnc_refuse_widget_headers(${name})
    qcnc_use_precompiled_headers(${name} core)
  endif()
  qcnc_check_headers(${name} ${A_SOURCES})
  if(NOT A_GUI AND TARGET ${name}_headers)
    qcnc_refuse_widget_headers(${name}_headers)
  endif()
endfunction()

# qcnc_refuse_widget_headers(<target>)
# A widget header of Qt compiled in the target stops with an error: without
# Widgets linked "#include <QWidget>" finds nothing, and the folder headers
# of cmake/no_widgets, searched before Qt's, stop "#include <QtWidgets/...>",
# which Qt's include root would still find.
function(qcnc_refuse_widget_headers target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no_widgets)
endfunction()

# qcnc_check_headers(<library> <sources...>)
# Every header of the library compiles on its own: one generated translation
# unit per header that includes just that header, without the precompiled
# headers (which would hide a missing Qt include). Unoptimized and without
# debug information, since only the parse matters; ccache keeps the results.
function(qcnc_check_headers library)
  if(NOT QCNC_CHECK_HEADERS)
    return()
  endif()
  set(units)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\.h$")
      file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      string(MAKE_C_IDENTIFIER ${header} id)
      set(unit ${PROJECT_BINARY_DIR}/header_check/${id}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
      list(APPEND units ${unit})
    endif()
  endforeach()
  if(units)
    add_library(${library}_headers OBJECT ${units})
    target_link_libraries(${library}_headers PRIVATE ${library})
    # A header may include the library's generated form headers (ui_*.h).
    target_include_directories(${library}_headers PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${library}_autogen/include)
    add_dependencies(${library}_headers ${library}_autogen)
    set_target_properties(${library}_headers PROPERTIES DISABLE_PRECOMPILE_HEADERS ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_compile_options(${library}_headers PRIVATE -O0 -g0)
  endif()
endfunction()

# qcnc_tests(<folder> SOURCES ... [LINKS ...] [XVFB] [XVFB_CLASSES ...] [LOCK <resource>]
#            [SCREEN_CLASSES ... SCREENS <width>x<height>@<scale> ...])
# All test classes of one folder link into one executable "tst_<folder>"; every
# source named Test*.cpp holds one Qt Test class of the same name, registered
# with CTest as "<folder>/<class>" so that each class runs and reports alone.
# XVFB runs every class under Xvfb; XVFB_CLASSES only the classes named.
# SCREEN_CLASSES run once on each of the SCREENS instead, each an X server of
# that size with the desktop scaled that many times (QT_SCALE_FACTOR), as
# "<folder>/<class>@<screen>".
function(qcnc_tests folder)
  cmake_parse_arguments(A "XVFB;GUI" "LOCK" "SOURCES;LINKS;XVFB_CLASSES;SCREEN_CLASSES;SCREENS" ${ARGN})
  set(target tst_${folder})
  qcnc_check_links(${folder} "The tests of ${folder}" ${A_LINKS})
  add_executable(${target} ${A_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${target} PRIVATE Qcnc::testsupport Qt5::Test ${A_LINKS})
  if(A_GUI OR A_XVFB)
    qcnc_use_precompiled_headers(${target} gui)
  else()
    qcnc_use_precompiled_headers(${target} core)
  endif()
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(cls ${src} NAME_WE)
    if(cls MATCHES "^Test" AND cls IN_LIST A_SCREEN_CLASSES)
      foreach(screen IN LISTS A_SCREENS)
        string(REGEX MATCH "^([0-9]+x[0-9]+)@([0-9.]+)$" parsed ${screen})
        if(NOT parsed)
          message(FATAL_ERROR "The tests of ${folder}: screen \"${screen}\" is not <width>x<height>@<scale>")
        endif()
        set(size ${CMAKE_MATCH_1})
        set(scale ${CMAKE_MATCH_2})
        add_test(NAME ${folder}/${cls}@${screen} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh
                 -s "-noreset -screen 0 ${size}x24" $<TARGET_FILE:${target}> ${cls})
        set_tests_properties(${folder}/${cls}@${screen} PROPERTIES LABELS ${folder}
                             ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;QT_SCALE_FACTOR=${scale}")
        if(A_LOCK)
          set_tests_properties(${folder}/${cls}@${screen} PROPERTIES RESOURCE_LOCK ${A_LOCK})
        endif()
      endforeach()
    elseif(cls MATCHES "^Test")
      if(A_XVFB OR cls IN_LIST A_XVFB_CLASSES)
        # A server of its own on a display it chose: see tests/support/with-xvfb.sh.
        add_test(NAME ${folder}/${cls} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh
                 $<TARGET_FILE:${target}> ${cls})
        set_tests_properties(${folder}/${cls} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1")
      else()
        add_test(NAME ${folder}/${cls} COMMAND ${target} ${cls})
        set_tests_properties(${folder}/${cls} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      endif()
      set_tests_properties(${folder}/${cls} PROPERTIES LABELS ${folder})
      if(A_LOCK)
        set_tests_properties(${folder}/${cls} PROPERTIES RESOURCE_LOCK ${A_LOCK})
      endif()
    endif()
  endforeach()
endfunction()

# qcnc_bench(<name> SOURCES ... [LINKS ...]): a Google Benchmark program, built, never run by CI.
function(qcnc_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_LINKS})
endfunction()
