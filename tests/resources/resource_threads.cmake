# Sounds made by the tone encoder, and under ThreadSanitizer the suppressions
# for OpenAL Soft's own threads.
include(${PROJECT_SOURCE_DIR}/tests/platform/sound_common.cmake)
