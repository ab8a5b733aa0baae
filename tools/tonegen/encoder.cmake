# Links the Vorbis encoder that tools/tonegen/ToneEncoder.h needs into the
# target named by the variable VANTOR_ENCODER_TARGET.
if(NOT TARGET PkgConfig::VANTOR_VORBISENC)
  pkg_check_modules(VANTOR_VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg)
endif()
target_link_libraries(${VANTOR_ENCODER_TARGET} PRIVATE PkgConfig::VANTOR_VORBISENC)
