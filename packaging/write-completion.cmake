# Writes kelvarin-cli's bash completion, which the tool makes from its own command table.
# Usage: cmake -DPROGRAM=path/to/kelvarin-cli -DOUTPUT=file -P write-completion.cmake
execute_process(COMMAND "${PROGRAM}" completion bash
                OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "kelvarin-cli completion bash failed: ${result}")
endif()
