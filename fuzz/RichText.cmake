# The size-tag reader of rich-text labels (the speak-button notification pulses through it).
if(TARGET companion_text)
  companion_fuzz_target(RichTextFuzz.SizeTags SOURCE RichTextSizeTagsFuzz.cpp DEPS companion_text
                        CORPUS RichTextFuzz.SizeTags)
endif()
