# The layers of src/ as the build holds them: one library per folder, which
# sees the headers of its own folder and of the folders it links, and no
# others. Each library's headers are offered in an include root of their own
# in the build tree (a symbolic link for each header of the folder, the
# folders of other libraries beneath it left out); the library gives that root
# to itself and to whoever links it, PUBLIC or PRIVATE as HACKING.md's table
# says. There is no include root for src/ as a whole, so
#   #include "ui/tform1.h"
# in a folder that does not link dorventa_ui fails to compile: the header is
# not found. tests/layering_test.py shows it for every pair of folders.

set(DORVENTA_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)

# dorventa_layer(TARGET): TARGET is the library of the folder of the calling
# CMakeLists.txt (a folder of src/).
function(dorventa_layer target)
  set(src ${PROJECT_SOURCE_DIR}/src)
  file(RELATIVE_PATH folder ${src} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" root_name ${folder})
  set(root ${DORVENTA_LAYER_ROOTS}/${root_name})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${src} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A folder beneath that has a CMakeLists.txt of its own is another library's.
  file(GLOB_RECURSE nested RELATIVE ${src} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(TRANSFORM nested REPLACE "/CMakeLists.txt$" "/")
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS headers)
    set(theirs FALSE)
    foreach(other IN LISTS nested)
      string(FIND ${header} ${other} at)
      if(at EQUAL 0)
        set(theirs TRUE)
      endif()
    endforeach()
    if(theirs)
      continue()
    endif()
    get_filename_component(dir ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${src}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${root})
  target_include_directories(${target} PUBLIC ${root})
endfunction()
