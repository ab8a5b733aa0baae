set(VANTOR_ENCODER_TARGET ${VANTOR_TEST})
include(${PROJECT_SOURCE_DIR}/tools/tonegen/encoder.cmake)
