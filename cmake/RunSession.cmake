cmake_minimum_required(VERSION 3.20)
# Run by ctest: plays one session script with the game binary, headless, with a fixed seed and
# a save folder of its own that is made empty first and removed afterwards.
#   -DRPG=<game binary> -DSCRIPT=<file.rpgs> -DSEED=<n> -DSAVES=<folder for this run>
foreach(var RPG SCRIPT SEED SAVES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunSession: ${var} is not set")
  endif()
endforeach()

# A random part keeps two runs of the same script (two build trees, a repeated ctest) apart.
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
set(dir ${SAVES}-${tag})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${RPG} --headless --seed ${SEED} --save-dir ${dir} --script ${SCRIPT}
  WORKING_DIRECTORY ${dir} RESULT_VARIABLE result)
if(result EQUAL 0)
  file(REMOVE_RECURSE ${dir})
else()
  message(FATAL_ERROR "${SCRIPT} failed (exit ${result}); its save folder is kept in ${dir}")
endif()
