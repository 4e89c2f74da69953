# The WAV and lip-sync benchmarks: the decoder against libsndfile (the peer) and memcpy, and the
# lip-sync callback under an allocation counter.
if(TARGET wav_decode AND TARGET companion_wav)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  target_link_libraries(wav_decode PRIVATE companion_wav PkgConfig::SNDFILE)
endif()
if(TARGET wav_lipsync AND TARGET companion_speech)
  target_link_libraries(wav_lipsync PRIVATE companion_speech companion_audio companion_engine)
endif()
