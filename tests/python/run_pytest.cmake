# Runs the Python binding's tests with pytest, listing the tests it skipped with their reasons; skips,
# saying so, where the interpreter lacks NumPy or pytest.
#   cmake -DPYTHON=<python3> -DTESTS=<python/tests> -P run_pytest.cmake
execute_process(COMMAND ${PYTHON} -c "import numpy, pytest" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
if(NOT missing EQUAL 0)
  message("PythonTest: Skipped")
  message("${PYTHON} cannot import NumPy and pytest: scripts/install-deps test installs them")
  return()
endif()
execute_process(COMMAND ${PYTHON} -m pytest -p no:cacheprovider -rs ${TESTS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pytest ended with status ${status}")
endif()
