// velnor-probe --json: the description of a file as one JSON object on one line.
#pragma once

#include <string>

struct AVFormatContext;

// {"file":…,"format":…,"format_long":…,"size":bytes,"duration":seconds,"start":seconds,
// "bit_rate":bit/s,"tags":{…},"streams":[…]}: each stream with its "index", "kind" ("video",
// "audio", "subtitle", "data", "attachment"), "codec", "codec_long", "language", "bit_rate",
// "duration" and "tags"; a video stream with "width", "height", "pixel_format", "frame_rate" and
// "display_aspect", an audio stream with "sample_rate", "channels", "channel_layout" and
// "sample_format". An unknown value is null. AFile is the name as given, ASize the file's size.
std::string ProbeJson(const std::string& AFile, int64_t ASize, const AVFormatContext& AContext);

// {"file":…,"error":…} for a file that cannot be described.
std::string ProbeErrorJson(const std::string& AFile, const std::string& AError);
