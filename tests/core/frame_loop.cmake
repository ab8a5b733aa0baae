# No GL window for these tests: the dummy video driver makes window creation
# fail softly, so the engine runs on the renderer's recording device.
list(APPEND VANTOR_TEST_ENV "SDL_VIDEODRIVER=dummy" "VANTOR_HEADLESS=1")
