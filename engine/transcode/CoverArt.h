// Cover art: a picture a file carries beside its sound (an ID3 picture, an MP4 cover, a
// Matroska image attachment). The library shows it as a video stream marked as an attached
// picture; for the engine it is a tag of the file, never a video stream, and it is copied into
// outputs whose container keeps cover art.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// True when AStream is a picture attached to its file rather than moving pictures.
bool IsAttachedPicture(const AVStream* AStream);

// The file's main video stream: the one the library ranks best among the video streams that
// are not attached pictures; -1 when the file has none.
int MainVideoStream(AVFormatContext* AFile);

// How an output container keeps a cover picture.
enum class TCoverKeeping {
  None,             // the container keeps no cover (or not of this picture's codec)
  AttachedPicture,  // a picture stream whose one packet the writer turns into the cover
  Attachment,       // an attachment holding the picture file (Matroska)
};

// How AFormat keeps a cover coded with APicture. Only JPEG and PNG pictures are kept: they are
// what every container that keeps covers takes.
TCoverKeeping CoverKeeping(const AVOutputFormat* AFormat, AVCodecID APicture);

// Adds to AOutput (before its header is written) a stream that carries ACover, an attached
// picture of an input, the way AOutput's container keeps covers, with ACover's tags. Returns
// the new stream, or null when the container keeps no such cover. Throws FFmpegException
// when the library cannot add the stream.
AVStream* AddCoverStream(AVFormatContext* AOutput, const AVStream* ACover);

// Hands the picture of ACover to AOut, a stream made by AddCoverStream, once AOutput's header
// is written. Returns 0 or the library's error code; an attachment needs nothing here.
int WriteCoverPicture(AVFormatContext* AOutput, AVStream* AOut, const AVStream* ACover);
