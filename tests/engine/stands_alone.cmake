# Compiles every source of the engine from a copy of engine/ alone: an include of
# anything else of the tool (app/, display/, ...) cannot be found there and fails.
file(REMOVE_RECURSE ${OUT})
file(COPY ${SRC}/ DESTINATION ${OUT}/engine PATTERN "CMakeLists.txt" EXCLUDE)
file(GLOB sources ${OUT}/engine/*.cpp ${OUT}/engine/*.h)
foreach(source ${sources})
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -x c++ -I${OUT} ${source}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} needs more than engine/ and the standard library")
  endif()
endforeach()
