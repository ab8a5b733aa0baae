# The game's window types register themselves: every library of the game is
# linked whole instead of only the ones the includes name.
set_property(TARGET ${VANTOR_BENCH_TARGET} PROPERTY LINK_LIBRARIES "")
target_link_libraries(${VANTOR_BENCH_TARGET} PRIVATE benchmark::benchmark_main)
vantor_link_whole(${VANTOR_BENCH_TARGET} game_screens)
