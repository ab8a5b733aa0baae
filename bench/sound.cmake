set(VANTOR_ENCODER_TARGET ${VANTOR_BENCH_TARGET})
include(${PROJECT_SOURCE_DIR}/tools/tonegen/encoder.cmake)
