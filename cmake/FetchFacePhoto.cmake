# Takes one photograph with a face out of Debian's opencv-doc package (its sample images),
# for the face detection test, without installing the whole 95 MB package.
#   cmake -DOUT=<path of the .jpg> -P FetchFacePhoto.cmake
# Does nothing when the file is already there; warns and leaves no file when the package
# cannot be had, and the test then says why it skips.
if(EXISTS "${OUT}")
  return()
endif()
get_filename_component(folder "${OUT}" DIRECTORY)
set(work "${folder}/opencv-doc-download")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(COMMAND apt-get download opencv-doc WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE downloaded OUTPUT_QUIET ERROR_QUIET TIMEOUT 600)
file(GLOB debs "${work}/opencv-doc_*.deb")
if(NOT downloaded EQUAL 0 OR NOT debs)
  message(WARNING "Could not download opencv-doc; the face detection test will skip")
  file(REMOVE_RECURSE "${work}")
  return()
endif()
list(GET debs 0 deb)
set(member "./usr/share/doc/opencv-doc/examples/data/messi5.jpg")
execute_process(COMMAND sh -c "dpkg-deb --fsys-tarfile \"$1\" | tar -x -C \"$2\" \"$3\""
                        sh "${deb}" "${work}" "${member}"
                RESULT_VARIABLE extracted)
if(extracted EQUAL 0 AND EXISTS "${work}/${member}")
  file(RENAME "${work}/${member}" "${OUT}")
else()
  message(WARNING "opencv-doc holds no messi5.jpg; the face detection test will skip")
endif()
file(REMOVE_RECURSE "${work}")
