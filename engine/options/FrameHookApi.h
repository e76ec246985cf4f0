/* The entry points a frame-hook plug-in library exports, with C linkage, for the "vhook"
   option. A plug-in is a shared library; the engine looks its functions up by these names. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One decoded picture: up to four planes, each with its line size in bytes. */
typedef struct VelnorHookPicture {
  uint8_t* data[4];
  int linesize[4];
} VelnorHookPicture;

/* "Configure" (required when the option gives arguments after the library name, called
   whenever exported): stores the plug-in's context in *ctxp. argv[0] is the library name as
   given, argv[1..argc-1] the arguments. Returns 0 on success, non-zero to refuse. */
typedef int (*VelnorHookConfigure)(void** ctxp, int argc, char* argv[]);

/* "Process" (required): called on every decoded video picture of the task, in plug-in order,
   before the picture is encoded, on the task's worker thread. pix_fmt is the library's pixel
   format number (AVPixelFormat), pts the presentation time in microseconds. The plug-in may
   change the picture in place. */
typedef void (*VelnorHookProcess)(void* ctx, VelnorHookPicture* picture, int pix_fmt, int width,
                                  int height, int64_t pts);

/* "Release" (optional): called once at the end of the task with the context. */
typedef void (*VelnorHookRelease)(void* ctx);

#ifdef __cplusplus
}
#endif
