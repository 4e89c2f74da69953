# The RIFF/WAVE decoder of synthesized speech. Under libFuzzer (the fuzz preset) a second test fuzzes
# for a bounded time beyond the seeds, writing what it finds into the build tree, never into the
# checked-in corpus.
if(TARGET companion_wav)
  companion_fuzz_target(WavFuzz.Decoder SOURCE WavDecoderFuzz.cpp DEPS companion_wav companion_log
                        CORPUS WavFuzz.Decoder)
  if(COMPANION_LIBFUZZER)
    set(wav_found ${CMAKE_CURRENT_BINARY_DIR}/corpus-found/WavFuzz.Decoder)
    file(MAKE_DIRECTORY ${wav_found})
    add_test(NAME WavFuzz.DecoderBounded
             COMMAND WavFuzz_Decoder -max_total_time=60 -timeout=5 -rss_limit_mb=1024 ${wav_found}
                     ${CMAKE_CURRENT_SOURCE_DIR}/corpus/WavFuzz.Decoder)
    set_tests_properties(WavFuzz.DecoderBounded PROPERTIES TIMEOUT 300)
  endif()
endif()
