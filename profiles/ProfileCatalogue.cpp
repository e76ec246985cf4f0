// The profile catalogue as data: one table of categories and one of formats, checked for
// consistency at compile time.
#include "profiles/ProfileCatalogue.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<TProfileCategory, kCategoryCount> kCategories = {{
    // Position, caption, icon, number of formats
    {0, "MP4视频", 2, 7},
    {1, "MPEG视频", 3, 11},
    {2, "电脑视频", 17, 15},
    {3, "AVI视频", 0, 9},
    {4, "FLV视频", 4, 6},
    {5, "iPad视频", 5, 6},
    {6, "iPhone视频", 6, 6},
    {7, "MKV视频", 9, 7},
    {8, "MOV视频", 10, 4},
    {9, "WMV视频", 12, 4},
    {10, "SWF视频", 13, 7},
    {11, "DVD视频", 14, 8},
    {12, "HD高清", 15, 10},
    {13, "VCD视频", 16, 8},
    {14, "MP5视频", 20, 9},
    {15, "DV视频", 21, 5},
    {16, "H.264视频", 22, 4},
    {17, "MP3音频", 25, 4},
    {18, "WMA音频", 27, 4},
    {19, "WAV音频", 28, 4},
    {20, "更多音频", 29, 13},
    {21, "新格式", 8, 11},
}};

// Profile number, caption, output extension, container extension, mode, video codec, tag,
// frame size, frame rate, aspect, video bit/s, audio codec, channels, sample rate, audio bit/s.
constexpr std::array<TProfileFormat, kFormatCount> kFormats = {{
    {100, "MP4 - MP4机播放的MP4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "320*240", "25", "", 528000, "libmp3lame", "2", "44100", 128000},
    {101, "MP4 - 电脑上使用的MP4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "", "25", "", 768000, "libmp3lame", "2", "44100", 128000},
    {102, "MP4 - MPEG-4视频高清晰视频格式(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "", "25", "", 1200000, "libmp3lame", "2", "44100", 128000},
    {103, "MP4 - MP4 AVC视频格式(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "320*240", "25", "", 1200000, "libfaac", "2", "44100", 128000},
    {104, "MP4 - MP4 H264编码视频格式(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "", "30", "", 1200000, "libmp3lame", "2", "44100", 128000},
    {105, "MP4 - HD高清电视MP4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "", "30", "", 1200000, "libmp3lame", "2", "44100", 128000},
    {106, "MP4 - 手机常用MP4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "320*240", "25", "", 600000, "libmp3lame", "2", "44100", 128000},
    {200, "MPEG - MPG标准视频(*.mpg)", ".mpg", ".mpg", "V", "mpeg1video", "", "", "25", "", 528000, "", "2", "44100", 128000},
    {201, "MPEG - MPEG-1标准视频(*.mpg)", ".mpg", ".mpg", "V", "mpeg1video", "", "", "25", "", 528000, "", "2", "44100", 128000},
    {202, "MPEG - MPEG-2标准视频(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 816000, "", "2", "44100", 128000},
    {203, "MP4 - MPEG-4标准视频(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {204, "HD高清 - MPEG-2高清HD视频(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "1280*720", "25", "", 1600000, "", "2", "48000", 128000},
    {205, "HD高清 - MPEG-4高清HD视频(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {206, "MPEG - MPEG-2优化视频(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 816000, "", "2", "44100", 128000},
    {207, "MPEG - MPEG-2高压缩视频(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 816000, "", "2", "44100", 128000},
    {208, "DVD - DVD格式高清晰视频(*.mpg)", ".mpg", "", "dvd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {209, "SVCD - SVCD格式标清视频(*.mpg)", ".mpg", "", "svcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {210, "VCD - VCD格式清晰视频(*.mpg)", ".mpg", "", "vcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {300, "AVI - 音频视频交错格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "XVID", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {301, "MP4 - MPEG-4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {302, "DivX - 视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "DX50", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {303, "MOV - 苹果QuickTime视频格式(*.mov)", ".mov", ".mov", "V", "", "", "", "25", "", 816000, "libfaac", "2", "44100", 128000},
    {304, "XviD - 视频格式(*.avi)", ".avi", ".avi", "V", "libxvid", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {305, "MKV - Matroska视频格式(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "", "", "25", "", 1200000, "libmp3lame", "2", "44100", 128000},
    {306, "MPEG-1  视频格式(*.mpg)", ".mpg", ".mpg", "V", "mpeg1video", "", "", "25", "", 528000, "", "2", "44100", 128000},
    {307, "MPEG-2  视频格式(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 816000, "", "2", "44100", 128000},
    {308, "ASF - 高级流视频格式(*.asf)", ".asf", ".asf", "V", "msmpeg4", "", "", "25", "", 816000, "wmav2", "2", "44100", 128000},
    {309, "3GP - 视频格式(*.3gp)", ".3gp", ".3gp", "V", "mpeg4", "", "176*144", "12", "4:3", 128000, "libfaac", "1", "8000", 12000},
    {310, "WMV - 视频格式(*.wmv)", ".wmv", ".wmv", "V", "wmv2", "", "", "25", "", 816000, "wmav2", "2", "44100", 128000},
    {311, "DVD - 视频格式(*.mpg)", ".mpg", "", "dvd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {312, "SVCD - 视频格式(*.mpg)", ".mpg", "", "svcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {313, "VCD - 视频格式(*.mpg)", ".mpg", "", "vcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {314, "RM - REAL视频格式(*.rm)", ".rm", "", "V", "rv20", "", "320*240", "", "", -1, "", "", "", -1},
    {400, "AVI - 标准音频视频交错格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "XVID", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {401, "AVI - HD高清晰的AVI视频格式(*.avi)", ".avi", ".avi", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {402, "AVI - 优化的AVI视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "XVID", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {403, "AVI - 高压缩的AVI视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "XVID", "", "25", "", 528000, "libmp3lame", "2", "44100", 128000},
    {404, "AVI - 采用DivX5编码的AVI视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "DX50", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {405, "AVI - 采用DivX编码的AVI视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "DX50", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {406, "AVI - 采用XviD-1编码的AVI视频格式(*.avi)", ".avi", ".avi", "V", "libxvid", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {407, "AVI - 采用XviD-2编码的AVI视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "XVID", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {408, "AVI - 采用MPEG-4编码的AVI视频格式(*.avi)", ".avi", ".avi", "V", "mpeg4", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {500, "FLV - FLV在线网络视频(*.flv)", ".flv", ".flv", "V", "", "", "", "25", "", 1200000, "libmp3lame", "2", "22050", 128000},
    {501, "FLV - HD高清FLV在线网络视频(*.flv)", ".flv", ".flv", "V", "", "", "", "25", "", 1200000, "libmp3lame", "2", "22050", 128000},
    {502, "SWF - SWF动画视频FLASH动画视频(*.swf)", ".swf", ".swf", "V", "", "", "", "25", "", 528000, "libmp3lame", "2", "22050", 128000},
    {503, "SWF - HD高清SWF动画视频FLASH动画视频(*.swf)", ".swf", ".swf", "V", "", "", "", "25", "", 528000, "libmp3lame", "2", "22050", 128000},
    {504, "FLV - FLV在线网络音频格式(*.flv)", ".flv", "", "A", "", "", "", "", "", -1, "libmp3lame", "2", "22050", 128000},
    {505, "SWF - SWF动画视频FLASH动画音频格式(*.swf)", ".swf", "", "A", "", "", "", "", "", -1, "libmp3lame", "2", "22050", 128000},
    {600, "iPad - iPad标准视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "640*480", "30", "", 1200000, "libfaac", "2", "32000", 128000},
    {601, "iPad - iPad高清视频格式H.264编码(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "720*576", "30", "", 1200000, "libfaac", "2", "48000", 128000},
    {602, "iPad - iPad MPEG-4视频格式 XviD编码 (*.mp4)", ".mp4", ".mp4", "V", "libxvid", "", "640*480", "30", "", 1200000, "libfaac", "2", "24000", 128000},
    {603, "iPad - iPad 720P HD高清晰视频MPEG-4(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "720*576", "30", "", 1200000, "libfaac", "2", "48000", 128000},
    {604, "iPad - iPad 优化视频方案1(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "640*480", "25", "", 1200000, "libfaac", "2", "24000", 128000},
    {605, "iPad - iPad 优化视频方案2(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "DX50", "640*480", "25", "", 1200000, "libfaac", "2", "24000", 128000},
    {700, "iPhone - MPEG-4视频(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "320*240", "25", "", 600000, "libfaac", "2", "48000", 128000},
    {701, "iPhone - MPEG-4视频480P(*.mp4)", ".mp4", ".mp4", "V", "libxvid", "", "640*480", "25", "", 1000000, "libfaac", "2", "48000", 128000},
    {702, "iPhone - MPEG-4视频宽屏(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "640*480", "25", "16:9", 600000, "libfaac", "2", "48000", 128000},
    {703, "iPhone - MPEG-4高清晰视频(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "320*240", "25", "", 1200000, "libfaac", "2", "48000", 128000},
    {704, "iPhone - MPEG-4视频(320X240)(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "320*240", "25", "", 600000, "libfaac", "2", "48000", 128000},
    {705, "iPhone - MPEG-4视频(480X320)(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "480*320", "25", "", 768000, "libfaac", "2", "48000", 128000},
    {800, "MKV - MKV标准视频(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {801, "MKV - HD高清MKV视频，采用H.264编码(*.mkv)", ".mkv", ".mkv", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {802, "MKV - 网络上常用的MKV视频，采用XivD编码(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "XVID", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {803, "MKV - 电脑上常用的MKV标准视频，采用XivD编码(*.mkv)", ".mkv", ".mkv", "V", "libxvid", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {804, "MKV - 优化的MKV视频，采用DivX编码(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "DX50", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {805, "MKV - 高压缩的MKV视频，采用XivD编码(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "XVID", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {806, "MKV - 高清的HD MKV视频，采用XivD编码(*.mkv)", ".mkv", ".mkv", "V", "libxvid", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {900, "MOV - 标准MOV视频格式(*.mov)", ".mov", ".mov", "V", "", "", "", "25", "", 816000, "libfaac", "2", "44100", 128000},
    {901, "MOV - 高清MOV视频格式(*.mov)", ".mov", ".mov", "V", "", "", "1280*720", "25", "", 1600000, "libfaac", "2", "48000", 128000},
    {902, "MOV - 优化MOV视频格式(*.mov)", ".mov", ".mov", "V", "", "", "", "25", "", 816000, "libfaac", "2", "44100", 128000},
    {903, "MOV - 高压缩MOV视频格式(*.mov)", ".mov", ".mov", "V", "", "", "", "25", "", 600000, "libfaac", "2", "44100", 128000},
    {1000, "WMV - 标准WMV视频格式(*.wmv)", ".wmv", ".wmv", "V", "wmv2", "", "", "25", "", 816000, "wmav2", "2", "44100", 128000},
    {1001, "WMV - 高清WMV视频格式(*.wmv)", ".wmv", ".wmv", "V", "wmv2", "", "1280*720", "25", "", 1600000, "wmav2", "2", "44100", 128000},
    {1002, "WMV - 优化WMV视频格式(*.wmv)", ".wmv", ".wmv", "V", "wmv2", "", "", "25", "", 816000, "wmav2", "2", "44100", 128000},
    {1003, "WMV - 高压缩WMV视频格式(*.wmv)", ".wmv", ".wmv", "V", "wmv2", "", "", "25", "", 600000, "wmav2", "2", "44100", 128000},
    {1100, "SWF - 标准的SWF视频格式(*.swf)", ".swf", ".swf", "V", "", "", "", "25", "", 528000, "libmp3lame", "2", "22050", 128000},
    {1101, "SWF - 高清的SWF动画视频FLASH动画视频(*.swf)", ".swf", ".swf", "V", "", "", "", "25", "", 528000, "libmp3lame", "2", "22050", 128000},
    {1102, "SWF - 优化的SWF视频格式(*.swf)", ".swf", ".swf", "V", "", "", "", "25", "", 528000, "libmp3lame", "2", "22050", 128000},
    {1103, "SWF - 高压缩的SWF视频格式(*.swf)", ".swf", ".swf", "V", "", "", "", "25", "", 528000, "libmp3lame", "2", "22050", 128000},
    {1104, "FLV - FLV在线网络视频(*.flv)", ".flv", ".flv", "V", "", "", "", "25", "", 1200000, "libmp3lame", "2", "22050", 128000},
    {1105, "SWF - SWF动画视频FLASH动画音频格式(*.swf)", ".swf", "", "A", "", "", "", "", "", -1, "libmp3lame", "2", "22050", 128000},
    {1106, "FLV - FLV在线网络音频格式(*.flv)", ".flv", "", "A", "", "", "", "", "", -1, "libmp3lame", "2", "22050", 128000},
    {1200, "DVD - PAL视频格式(*.mpg)", ".mpg", "", "dvd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1201, "DVD - NTSC视频格式(*.mpg)", ".mpg", "", "dvd NTSC", "", "", "", "", "", -1000, "", "", "", -1000},
    {1202, "VOB  - DVD视频格式(*.vob)", ".vob", "", "dvd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1203, "HD DVD - HD DVD高清视频格式(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 1200000, "", "2", "44100", 128000},
    {1204, "SVCD - PAL视频格式(*.mpg)", ".mpg", "", "svcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1205, "SVCD - NTSC视频格式(*.mpg)", ".mpg", "", "svcd NTSC", "", "", "", "", "", -1000, "", "", "", -1000},
    {1206, "VCD - PAL视频格式(*.mpg)", ".mpg", "", "vcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1207, "VCD - NTSC视频格式(*.mpg)", ".mpg", "", "vcd NTSC", "", "", "", "", "", -1000, "", "", "", -1000},
    {1300, "HD - 高清AVI视频格式DivX视频编码(*.avi)", ".avi", ".avi", "V", "mpeg4", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {1301, "HD - 高清AVI视频格式XviD视频编码(*.avi)", ".avi", ".avi", "V", "libxvid", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {1302, "HD - 高清AVI视频格式H.264视频编码(*.avi)", ".mp4", ".mp4", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {1303, "HD - 高清MPEG-4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {1304, "HD - 高清MOV视频格式(*.mov)", ".mov", ".mov", "V", "", "", "1280*720", "25", "", 1600000, "libfaac", "2", "48000", 128000},
    {1305, "HD - 高清ASF视频格式(*.asf)", ".asf", ".asf", "V", "msmpeg4", "", "1280*720", "25", "", 1600000, "wmav2", "2", "48000", 128000},
    {1306, "HD - 高清WMV视频格式(*.wmv)", ".wmv", ".asf", "V", "wmv2", "", "1280*720", "25", "", 1600000, "wmav2", "2", "48000", 128000},
    {1307, "HD - 高清DVD视频格式(*.vob)", ".vob", ".vob", "V", "", "", "1280*720", "25", "", 1600000, "libfaac", "2", "48000", 128000},
    {1308, "HD - 高清MPEG-2视频格式(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "1280*720", "25", "", 1600000, "libfaac", "2", "48000", 128000},
    {1309, "HD - 高清MKV视频格式(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "", "1280*720", "25", "", 1600000, "libfaac", "2", "48000", 192000},
    {1400, "VCD - PAL视频格式(*.mpg)", ".mpg", "", "vcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1401, "VCD - NTSC视频格式(*.mpg)", ".mpg", "", "vcd NTSC", "", "", "", "", "", -1000, "", "", "", -1000},
    {1402, "SVCD - PAL视频格式(*.mpg)", ".mpg", "", "svcd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1403, "SVCD - NTSC视频格式(*.mpg)", ".mpg", "", "svcd NTSC", "", "", "", "", "", -1000, "", "", "", -1000},
    {1404, "DVD - PAL视频格式(*.mpg)", ".mpg", "", "dvd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1405, "DVD - NTSC视频格式(*.mpg)", ".mpg", "", "dvd NTSC", "", "", "", "", "", -1000, "", "", "", -1000},
    {1406, "VOB  - DVD视频格式(*.vob)", ".vob", "", "dvd PAL", "", "", "", "", "", -1000, "", "", "", -1000},
    {1407, "HD DVD - HD DVD高清视频格式(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 1200000, "", "2", "44100", 128000},
    {1500, "AVI - AVI视频格式DivX视频编码(*.avi)", ".avi", ".avi", "V", "mpeg4", "DX50", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1501, "AVI - AVI视频格式XviD视频编码(*.avi)", ".avi", ".avi", "V", "libxvid", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1502, "AVI - AVI视频格式H.264视频编码(*.mp4)", ".avi", ".avi", "V", "libx264", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1503, "MP4 - MPEG-4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1504, "MOV - MOV视频格式(*.mov)", ".mov", ".mov", "V", "", "", "", "25", "", 816000, "libfaac", "2", "44100", 128000},
    {1505, "ASF - ASF视频格式(*.asf)", ".asf", ".asf", "V", "msmpeg4", "", "", "25", "", 816000, "wmav2", "2", "44100", 128000},
    {1506, "WMV - WMV视频格式(*.wmv)", ".wmv", ".wmv", "V", "wmv2", "", "", "25", "", 816000, "wmav2", "2", "44100", 128000},
    {1507, "MPEG-2 - MPEG-2视频格式(*.mpg)", ".mpg", ".mpg", "V", "mpeg2video", "", "", "25", "", 816000, "", "2", "44100", 128000},
    {1508, "MKV - MKV视频格式(*.mkv)", ".mkv", ".mkv", "V", "mpeg4", "", "", "25", "", 1200000, "libmp3lame", "2", "44100", 128000},
    {1600, "AVCHD - 高清AVI H.264编码视频格式(*.avi)", ".avi", ".avi", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {1601, "AVI - 高清AVI视频格式DivX视频编码(*.avi)", ".avi", ".avi", "V", "libxvid", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1602, "AVI - 高清AVI视频格式XviD视频编码(*.avi)", ".avi", ".avi", "V", "mpeg4", "DX50", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1603, "MP4 - 高清AVCHD H.264编码视频格式(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {1604, "MP4 - 高清MPEG-4视频格式(*.mp4)", ".mp4", ".mp4", "V", "mpeg4", "", "", "25", "", 816000, "libmp3lame", "2", "44100", 128000},
    {1700, "AVI - 高清AVI H.264编码视频格式(*.avi)", ".avi", ".avi", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 128000},
    {1701, "MP4 - 高清MPEG-4 H.264编码视频格式(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {1702, "MKV - 高清MKV H.264编码视频格式(*.mkv)", ".mkv", ".mkv", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {1703, "MPEG-4 - 高清MPEG-4  H.264编码视频格式(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "1280*720", "25", "", 1600000, "libmp3lame", "2", "48000", 256000},
    {1800, "MP3 - 高清晰MP3音频格式(*.mp3)", ".mp3", ".mp3", "A", "", "", "", "", "", -1, "libmp3lame", "2", "48000", 128000},
    {1801, "MP3 - 高压缩MP3音频格式(*.mp3)", ".mp3", ".mp3", "A", "", "", "", "", "", -1, "libmp3lame", "2", "48000", 128000},
    {1802, "MP3 - 优化MP3音频格式(*.mp3)", ".mp3", ".mp3", "A", "", "", "", "", "", -1, "libmp3lame", "2", "48000", 128000},
    {1803, "MP3 - 标准MP3音频格式(*.mp3)", ".mp3", ".mp3", "A", "", "", "", "", "", -1, "libmp3lame", "2", "48000", 128000},
    {1900, "WMA - 高清晰WMA音频格式(*.wma)", ".wma", ".wma", "A", "", "", "", "", "", -1, "wmav2", "2", "48000", 128000},
    {1901, "WMA - 高压缩WMA音频格式(*.wma)", ".wma", ".wma", "A", "", "", "", "", "", -1, "wmav2", "2", "48000", 128000},
    {1902, "WMA - 优化WMA音频格式(*.wma)", ".wma", ".wma", "A", "", "", "", "", "", -1, "wmav2", "2", "48000", 128000},
    {1903, "WMA - 标准WMA音频格式(*.wma)", ".wma", ".wma", "A", "", "", "", "", "", -1, "wmav2", "2", "48000", 128000},
    {2000, "WAV - 高清晰WAV音频格式(*.wav)", ".wav", ".wav", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2001, "WAV - 高压缩WAV音频格式(*.wav)", ".wav", ".wav", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2002, "WAV - 优化WAV音频格式(*.wav)", ".wav", ".wav", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2003, "WAV - 标准WAV音频格式(*.wav)", ".wav", ".wav", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2100, "MP3 - MPEG Layer-3音频格式(*.mp3)", ".mp3", ".mp3", "A", "", "", "", "", "", -1, "libmp3lame", "2", "48000", 128000},
    {2101, "WMA - Windows媒体音频格式(*.wma)", ".wma", ".wma", "A", "", "", "", "", "", -1, "wmav2", "2", "48000", 128000},
    {2102, "WAV - 波形音频格式(*.wav)", ".wav", ".wav", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2103, "AAC - 高级音频格式(*.aac)", ".aac", ".aac", "A", "", "", "", "", "", -1, "libfaac", "2", "48000", 128000},
    {2104, "M4A - MPEG-4音频格式(*.m4a)", ".m4a", ".m4a", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2105, "OGG - Ogg Vorbis音频格式(*.ogg)", ".ogg", ".ogg", "A", "", "", "", "", "", -1, "libvorbis", "2", "48000", 128000},
    {2106, "RA - RealAudio音频格式(*.ra)", ".ra", ".rm", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2107, "AC3 - 杜比数字AC-3音频格式(*.ac3)", ".ac3", ".ac3", "A", "", "", "", "", "", -1, "ac3", "2", "48000", 128000},
    {2108, "AIFF - 音频交换文件格式(*.aiff)", ".aiff", ".aiff", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2109, "MP2 - MPEG Layer-2音频格式(*.mp2)", ".mp2", ".mp2", "A", "", "", "", "", "", -1, "", "2", "44100", 128000},
    {2110, "FLAC - 音频格式(*.flac)", ".flac", ".flac", "A", "", "", "", "", "", -1, "flac", "2", "48000", 128000},
    {2111, "MP4 - MP4音频格式(*.m4a)", ".m4a", ".m4a", "A", "", "", "", "", "", -1, "", "2", "48000", 128000},
    {2112, "AMR - 手机音频格式(*.amr)", ".amr", ".amr", "A", "", "", "", "", "", -1, "libopencore_amrnb", "1", "8000", 7400},
    // Today's formats: constant quality instead of a bit rate (the video bit-rate box offers a
    // quality list), the input's size, rate and sample rate kept unless chosen otherwise.
    {2200, "MP4 - H.265/HEVC高效视频(*.mp4)", ".mp4", ".mp4", "V", "libx265", "hvc1", "", "", "", -1, "aac", "2", "48000", 128000},
    {2201, "MKV - H.265/HEVC高效视频(*.mkv)", ".mkv", ".mkv", "V", "libx265", "", "", "", "", -1, "aac", "2", "48000", 128000},
    {2202, "MKV - AV1视频 Opus音频(*.mkv)", ".mkv", ".mkv", "V", "libsvtav1", "", "", "", "", -1, "libopus", "2", "48000", 128000},
    {2203, "WebM - AV1视频 Opus音频(*.webm)", ".webm", ".webm", "V", "libsvtav1", "", "", "", "", -1, "libopus", "2", "48000", 128000},
    {2204, "WebM - VP9视频 Opus音频(*.webm)", ".webm", ".webm", "V", "libvpx-vp9", "", "", "", "", -1, "libopus", "2", "48000", 128000},
    {2205, "MP4 - H.264恒定质量视频(*.mp4)", ".mp4", ".mp4", "V", "libx264", "", "", "", "", -1, "aac", "2", "48000", 128000},
    {2206, "MKV - H.264视频 FLAC无损音频(*.mkv)", ".mkv", ".mkv", "V", "libx264", "", "", "", "", -1, "flac", "2", "", -1},
    {2207, "Opus - Opus音频格式(*.opus)", ".opus", ".opus", "A", "", "", "", "", "", -1, "libopus", "2", "48000", 96000},
    {2208, "AAC - AAC-LC音频格式(*.m4a)", ".m4a", ".m4a", "A", "", "", "", "", "", -1, "aac", "2", "48000", 128000},
    {2209, "FLAC - 无损音频格式(*.flac)", ".flac", ".flac", "A", "", "", "", "", "", -1, "flac", "2", "", -1},
    {2210, "GIF - 动画图片(*.gif)", ".gif", ".gif", "P", "gif", "", "480*270", "10", "", -1, "", "", "", -1},
}};
// clang-format on

// Index into kFormats of a category's first format.
constexpr int32_t FirstFormatIndex(int32_t ACategory) {
  // Adds up the format counts of all categories before ACategory, so FirstFormatIndex(0) is 0 and
  // FirstFormatIndex(2) is 7 + 11 = 18, the row that carries profile 300.
  int32_t index = 0;
  // The bound excludes ACategory itself. Passing kCategoryCount is allowed and sums all 22 counts;
  // the consistency check needs that sum to reach kFormatCount.
  for (int32_t c = 0; c < ACategory; ++c)
    index += kCategories[c].FormatCount;
  // The sum of earlier counts is the row where the category's formats begin, because kFormats
  // stores the categories back to back in menu order with no gaps.
  return index;
}

// Every category sits at its own position, no category holds more than 99 formats (so that
// numbers decode), the counts add up to the table, and every row carries the number of its
// place.
constexpr bool CatalogueIsConsistent() {
  // Walks all 22 categories. Each one must pass the position, count and numbering checks below, or
  // the whole check fails and the static_assert stops the build.
  for (int32_t c = 0; c < kCategoryCount; ++c) {
    // Menu position must equal the row's index. Other code can then treat a category's index in
    // kCategories and its Position field as the same number.
    if (kCategories[c].Position != c)
      return false;
    // At least one format and at most 99 per category. A hundredth format would get number
    // category × 100 + 200, which is the number of the next category's first format.
    // DecodeProfileNumber could then no longer tell the two apart.
    if (kCategories[c].FormatCount < 1 || kCategories[c].FormatCount > 99)
      return false;
    // Checks every format row of category c, in list order, against the number its place implies.
    for (int32_t f = 0; f < kCategories[c].FormatCount; ++f) {
      // Each row's stored ProfileNumber must equal ProfileNumber({c, f}) for its place. For
      // example, index 18, which is category 2 format 0, must carry 300. Inserting or reordering a
      // row without renumbering therefore breaks the build.
      if (kFormats[FirstFormatIndex(c) + f].ProfileNumber != ProfileNumber({c, f}))
        return false;
    }
  }
  // The counts must cover the format table exactly. Here 7 + 11 + … + 11 adds up to 162, so no row
  // is left outside a category and no category reaches past the end.
  return FirstFormatIndex(kCategoryCount) == kFormatCount;
}
// Evaluated at compile time, so any edit of either table that breaks these rules fails to compile
// instead of producing wrong lookups at run time.
static_assert(CatalogueIsConsistent());

}  // namespace

// Returns a view of the static table in menu order. The array has static storage, so the span
// stays valid for the whole run and callers must not keep anything that outlives it.
std::span<const TProfileCategory> ProfileCategories() {
  // The constexpr array converts directly to a span of its 22 rows.
  return kCategories;
}

// All 162 rows in table order, which is category order and then list order within each category.
std::span<const TProfileFormat> ProfileFormats() {
  // A view of the whole static array; no rows are copied.
  return kFormats;
}

// Finds a category's slice of the shared format table from its first row and its count. No
// per-category storage exists.
std::span<const TProfileFormat> CategoryFormats(int32_t ACategory) {
  // Out-of-range categories give an empty span. FindProfileFormat relies on this: an empty span
  // makes every format position fail its size check.
  if (ACategory < 0 || ACategory >= kCategoryCount)
    return {};
  // Offset and length come from the category table. For category 21 the offset is 151 and the
  // length is 11, ending exactly at row 162 as the consistency check guarantees.
  return std::span<const TProfileFormat>(kFormats).subspan(
      static_cast<size_t>(FirstFormatIndex(ACategory)),
      static_cast<size_t>(kCategories[ACategory].FormatCount));
}

// Inverts ProfileNumber and then confirms that the catalogue holds the decoded pair. Every profile
// number coming from outside goes through this before being trusted.
std::optional<TProfilePosition> DecodeProfileNumber(int32_t ANumber) {
  // Zero, negative numbers and anything below 100 cannot name a pair, because category 0's first
  // format is already 100. This also keeps the division below away from negative operands.
  if (ANumber < 100)
    return std::nullopt;
  // Hundreds minus one give the category and the remainder gives the format. For example, 1302 /
  // 100 is 13, so category 12, and 1302 − 1300 is 2, so format 2. The remainder is always 0 to 99,
  // which matches the 99-format limit per category.
  const TProfilePosition position{ANumber / 100 - 1, ANumber - (ANumber / 100) * 100};
  // A well-formed number may still name nothing. 150 decodes to (0, 50), but category 0 holds only
  // 7 formats. 2300 decodes to category 22, which does not exist.
  if (FindProfileFormat(position) == nullptr)
    return std::nullopt;
  // Only pairs that passed the lookup are returned, so a non-empty result can be passed to
  // FindProfileFormat without further checks.
  return position;
}

// Resolves a pair by taking its category's slice and indexing it. A bad category and a bad format
// both end in the same nullptr result.
const TProfileFormat* FindProfileFormat(TProfilePosition APosition) {
  // For a category outside 0 to 21 this is empty, so the size check below rejects every format
  // index.
  const auto formats = CategoryFormats(APosition.Category);
  // The negative check must come before the cast, because a negative Format would become a huge
  // size_t. With the check first it is rejected on its own terms.
  if (APosition.Format < 0 || static_cast<size_t>(APosition.Format) >= formats.size()) {
    // nullptr covers both an unknown category and a format position beyond the category's count.
    return nullptr;
  }
  // The pointer points into the static table, so it stays valid for the whole run.
  return &formats[static_cast<size_t>(APosition.Format)];
}

// Goes from a profile number to its row by decoding the number into a pair and then looking that
// pair up.
const TProfileFormat* FindProfileFormat(int32_t ANumber) {
  // Decoding already rejects numbers below 100 and pairs the catalogue lacks.
  const auto position = DecodeProfileNumber(ANumber);
  // A decoded position always exists, so this returns a row for every number DecodeProfileNumber
  // accepts and nullptr otherwise.
  return position ? FindProfileFormat(*position) : nullptr;
}

// Compares the whole mode text, so "V", "P" and disc modes such as "dvd PAL" all count as not
// audio-only.
bool IsAudioOnly(const TProfileFormat& AFormat) {
  // Exact match on "A"; any other mode text gives false.
  return AFormat.Mode == "A";
}

// Again the whole mode is compared, so video and disc formats report false. Only the "P" row, the
// animated image format, reports true.
bool IsPicturesOnly(const TProfileFormat& AFormat) {
  // Exact match on "P".
  return AFormat.Mode == "P";
}

// A disc format's mode is a target word, a space and a norm word. The target is the text before
// the first space, and it counts only if it is one of the three known words.
std::string_view DiscTarget(const TProfileFormat& AFormat) {
  // A view of the table's own text, so the result below also points into the static table and
  // stays valid.
  const std::string_view mode = AFormat.Mode;
  // Modes without a space, such as "V", "A" and "P", cannot be disc modes.
  const auto space = mode.find(' ');
  // No space means no target, so the result is empty.
  if (space == std::string_view::npos)
    return {};
  // For example, "dvd NTSC" gives "dvd" and "svcd PAL" gives "svcd".
  const std::string_view target = mode.substr(0, space);
  // A mode with a space but another first word still gives an empty result. Only these three words
  // are disc targets.
  if (target == "dvd" || target == "svcd" || target == "vcd")
    return target;
  // Every non-disc case ends empty, which DiscNorm uses as its signal.
  return {};
}

// Gives the text after the first space of a disc mode, for example "PAL" from "vcd PAL" and "NTSC"
// from "dvd NTSC".
std::string_view DiscNorm(const TProfileFormat& AFormat) {
  // Requires a recognised disc target first. That also proves the mode contains a space, which the
  // find below depends on.
  if (DiscTarget(AFormat).empty())
    return {};
  // Because a space is known to exist here, find never returns npos, and the +1 skips the space
  // itself.
  return AFormat.Mode.substr(AFormat.Mode.find(' ') + 1);
}

// Reads only the ASCII tail "(*.ext)" of the caption. Sizes are counted in bytes, so the
// multi-byte Chinese text earlier in the caption has no effect.
std::string ExtensionFromCaption(std::string_view ACaption) {
  // At least five bytes are needed: four to read plus the closing parenthesis. Shorter captions
  // give an empty text.
  if (ACaption.size() < 5)
    return {};
  // Takes the four bytes before the last one. "…(*.mp4)" gives ".mp4", "…(*.flac)" gives "flac"
  // and "…(*.rm)" gives "*.rm".
  const std::string_view four = ACaption.substr(ACaption.size() - 5, 4);
  // These four-letter extensions fill all four bytes with no dot, so the dot is added back.
  if (four == "flac" || four == "aiff" || four == "webm" || four == "opus")
    return "." + std::string(four);
  // Two-letter extensions pull the asterisk into the window, so dropping it leaves ".rm" or ".ra".
  if (four == "*.rm" || four == "*.ra")
    return std::string(four.substr(1));
  // Anything else that does not start with a dot is rejected. For example, "(*.jpeg)" reads
  // "jpeg", which is not a listed four-letter extension, and so gives an empty text.
  if (four.front() != '.')
    return {};
  // Three-letter extensions such as ".mp4", ".3gp" or ".gif" arrive already with their dot and are
  // returned as they are.
  return std::string(four);
}
