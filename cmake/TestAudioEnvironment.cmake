# Read by ctest (a TEST_INCLUDE_FILES entry of the top folder): every test it
# runs starts with the audio kit's null output and no record drivers, so that
# no test opens a developer's sound card or microphone. The device cases set
# their own (ENVIRONMENT) and start a PulseAudio server of their own.
set(ENV{ORVEL_AUDIO_OUTPUT} nosound)
set(ENV{ORVEL_AUDIO_INPUT} none)
