<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TAboutBox</name>
    <message>
        <source>关于软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>官方网站：</source>
        <translation>Web site:</translation>
    </message>
    <message>
        <source>支持E-Mail：</source>
        <translation>Support e-mail:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TAddingSession</name>
    <message>
        <source>正在读取文件……</source>
        <translation>Reading files…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>转换列表最多只能容纳%1个文件！</source>
        <translation>The job list holds at most %1 files.</translation>
    </message>
</context>
<context>
    <name>TApp</name>
    <message>
        <source>VelnorMP4/MPG格式转换器</source>
        <translation>Velnor MP4/MPG Converter</translation>
    </message>
</context>
<context>
    <name>TCatalogue</name>
    <message>
        <source>MP4视频</source>
        <translation>MP4 Video</translation>
    </message>
    <message>
        <source>MPEG视频</source>
        <translation>MPEG Video</translation>
    </message>
    <message>
        <source>电脑视频</source>
        <translation>Computer Video</translation>
    </message>
    <message>
        <source>AVI视频</source>
        <translation>AVI Video</translation>
    </message>
    <message>
        <source>FLV视频</source>
        <translation>FLV Video</translation>
    </message>
    <message>
        <source>iPad视频</source>
        <translation>iPad Video</translation>
    </message>
    <message>
        <source>iPhone视频</source>
        <translation>iPhone Video</translation>
    </message>
    <message>
        <source>MKV视频</source>
        <translation>MKV Video</translation>
    </message>
    <message>
        <source>MOV视频</source>
        <translation>MOV Video</translation>
    </message>
    <message>
        <source>WMV视频</source>
        <translation>WMV Video</translation>
    </message>
    <message>
        <source>SWF视频</source>
        <translation>SWF Video</translation>
    </message>
    <message>
        <source>DVD视频</source>
        <translation>DVD Video</translation>
    </message>
    <message>
        <source>HD高清</source>
        <translation>HD Video</translation>
    </message>
    <message>
        <source>VCD视频</source>
        <translation>VCD Video</translation>
    </message>
    <message>
        <source>MP5视频</source>
        <translation>MP5 Player Video</translation>
    </message>
    <message>
        <source>DV视频</source>
        <translation>DV Video</translation>
    </message>
    <message>
        <source>H.264视频</source>
        <translation>H.264 Video</translation>
    </message>
    <message>
        <source>MP3音频</source>
        <translation>MP3 Audio</translation>
    </message>
    <message>
        <source>WMA音频</source>
        <translation>WMA Audio</translation>
    </message>
    <message>
        <source>WAV音频</source>
        <translation>WAV Audio</translation>
    </message>
    <message>
        <source>更多音频</source>
        <translation>More Audio</translation>
    </message>
    <message>
        <source>新格式</source>
        <translation>Modern formats</translation>
    </message>
    <message>
        <source>MP4 - MP4机播放的MP4视频格式(*.mp4)</source>
        <translation>MP4 - MP4 for portable players(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - 电脑上使用的MP4视频格式(*.mp4)</source>
        <translation>MP4 - MP4 for computers(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - MPEG-4视频高清晰视频格式(*.mp4)</source>
        <translation>MP4 - MPEG-4 high quality(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - MP4 AVC视频格式(*.mp4)</source>
        <translation>MP4 - MP4 AVC(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - MP4 H264编码视频格式(*.mp4)</source>
        <translation>MP4 - MP4 H.264(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - HD高清电视MP4视频格式(*.mp4)</source>
        <translation>MP4 - MP4 for HD TV(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - 手机常用MP4视频格式(*.mp4)</source>
        <translation>MP4 - MP4 for phones(*.mp4)</translation>
    </message>
    <message>
        <source>MPEG - MPG标准视频(*.mpg)</source>
        <translation>MPEG - Standard MPG(*.mpg)</translation>
    </message>
    <message>
        <source>MPEG - MPEG-1标准视频(*.mpg)</source>
        <translation>MPEG - Standard MPEG-1(*.mpg)</translation>
    </message>
    <message>
        <source>MPEG - MPEG-2标准视频(*.mpg)</source>
        <translation>MPEG - Standard MPEG-2(*.mpg)</translation>
    </message>
    <message>
        <source>MP4 - MPEG-4标准视频(*.mp4)</source>
        <translation>MP4 - Standard MPEG-4(*.mp4)</translation>
    </message>
    <message>
        <source>HD高清 - MPEG-2高清HD视频(*.mpg)</source>
        <translation>HD - MPEG-2 HD video(*.mpg)</translation>
    </message>
    <message>
        <source>HD高清 - MPEG-4高清HD视频(*.mp4)</source>
        <translation>HD - MPEG-4 HD video(*.mp4)</translation>
    </message>
    <message>
        <source>MPEG - MPEG-2优化视频(*.mpg)</source>
        <translation>MPEG - MPEG-2 optimized(*.mpg)</translation>
    </message>
    <message>
        <source>MPEG - MPEG-2高压缩视频(*.mpg)</source>
        <translation>MPEG - MPEG-2 high compression(*.mpg)</translation>
    </message>
    <message>
        <source>DVD - DVD格式高清晰视频(*.mpg)</source>
        <translation>DVD - DVD high quality(*.mpg)</translation>
    </message>
    <message>
        <source>SVCD - SVCD格式标清视频(*.mpg)</source>
        <translation>SVCD - SVCD standard definition(*.mpg)</translation>
    </message>
    <message>
        <source>VCD - VCD格式清晰视频(*.mpg)</source>
        <translation>VCD - VCD video(*.mpg)</translation>
    </message>
    <message>
        <source>AVI - 音频视频交错格式(*.avi)</source>
        <translation>AVI - Audio Video Interleave(*.avi)</translation>
    </message>
    <message>
        <source>MP4 - MPEG-4视频格式(*.mp4)</source>
        <translation>MP4 - MPEG-4 video(*.mp4)</translation>
    </message>
    <message>
        <source>DivX - 视频格式(*.avi)</source>
        <translation>DivX - DivX video(*.avi)</translation>
    </message>
    <message>
        <source>MOV - 苹果QuickTime视频格式(*.mov)</source>
        <translation>MOV - Apple QuickTime video(*.mov)</translation>
    </message>
    <message>
        <source>XviD - 视频格式(*.avi)</source>
        <translation>XviD - XviD video(*.avi)</translation>
    </message>
    <message>
        <source>MKV - Matroska视频格式(*.mkv)</source>
        <translation>MKV - Matroska video(*.mkv)</translation>
    </message>
    <message>
        <source>MPEG-1  视频格式(*.mpg)</source>
        <translation>MPEG-1  video(*.mpg)</translation>
    </message>
    <message>
        <source>MPEG-2  视频格式(*.mpg)</source>
        <translation>MPEG-2  video(*.mpg)</translation>
    </message>
    <message>
        <source>ASF - 高级流视频格式(*.asf)</source>
        <translation>ASF - Advanced Systems Format(*.asf)</translation>
    </message>
    <message>
        <source>3GP - 视频格式(*.3gp)</source>
        <translation>3GP - 3GP video(*.3gp)</translation>
    </message>
    <message>
        <source>WMV - 视频格式(*.wmv)</source>
        <translation>WMV - WMV video(*.wmv)</translation>
    </message>
    <message>
        <source>DVD - 视频格式(*.mpg)</source>
        <translation>DVD - DVD video(*.mpg)</translation>
    </message>
    <message>
        <source>SVCD - 视频格式(*.mpg)</source>
        <translation>SVCD - SVCD video(*.mpg)</translation>
    </message>
    <message>
        <source>VCD - 视频格式(*.mpg)</source>
        <translation>VCD - VCD video(*.mpg)</translation>
    </message>
    <message>
        <source>RM - REAL视频格式(*.rm)</source>
        <translation>RM - RealVideo(*.rm)</translation>
    </message>
    <message>
        <source>AVI - 标准音频视频交错格式(*.avi)</source>
        <translation>AVI - Standard AVI(*.avi)</translation>
    </message>
    <message>
        <source>AVI - HD高清晰的AVI视频格式(*.avi)</source>
        <translation>AVI - HD AVI(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 优化的AVI视频格式(*.avi)</source>
        <translation>AVI - Optimized AVI(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 高压缩的AVI视频格式(*.avi)</source>
        <translation>AVI - High compression AVI(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 采用DivX5编码的AVI视频格式(*.avi)</source>
        <translation>AVI - AVI with DivX 5(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 采用DivX编码的AVI视频格式(*.avi)</source>
        <translation>AVI - AVI with DivX(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 采用XviD-1编码的AVI视频格式(*.avi)</source>
        <translation>AVI - AVI with XviD-1(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 采用XviD-2编码的AVI视频格式(*.avi)</source>
        <translation>AVI - AVI with XviD-2(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 采用MPEG-4编码的AVI视频格式(*.avi)</source>
        <translation>AVI - AVI with MPEG-4(*.avi)</translation>
    </message>
    <message>
        <source>FLV - FLV在线网络视频(*.flv)</source>
        <translation>FLV - Flash video for the web(*.flv)</translation>
    </message>
    <message>
        <source>FLV - HD高清FLV在线网络视频(*.flv)</source>
        <translation>FLV - HD Flash video for the web(*.flv)</translation>
    </message>
    <message>
        <source>SWF - SWF动画视频FLASH动画视频(*.swf)</source>
        <translation>SWF - Flash animation(*.swf)</translation>
    </message>
    <message>
        <source>SWF - HD高清SWF动画视频FLASH动画视频(*.swf)</source>
        <translation>SWF - HD Flash animation(*.swf)</translation>
    </message>
    <message>
        <source>FLV - FLV在线网络音频格式(*.flv)</source>
        <translation>FLV - Flash audio for the web(*.flv)</translation>
    </message>
    <message>
        <source>SWF - SWF动画视频FLASH动画音频格式(*.swf)</source>
        <translation>SWF - Flash animation audio(*.swf)</translation>
    </message>
    <message>
        <source>iPad - iPad标准视频格式(*.mp4)</source>
        <translation>iPad - Standard iPad video(*.mp4)</translation>
    </message>
    <message>
        <source>iPad - iPad高清视频格式H.264编码(*.mp4)</source>
        <translation>iPad - iPad HD video, H.264(*.mp4)</translation>
    </message>
    <message>
        <source>iPad - iPad MPEG-4视频格式 XviD编码 (*.mp4)</source>
        <translation>iPad - iPad MPEG-4 video, XviD (*.mp4)</translation>
    </message>
    <message>
        <source>iPad - iPad 720P HD高清晰视频MPEG-4(*.mp4)</source>
        <translation>iPad - iPad 720p HD video, MPEG-4(*.mp4)</translation>
    </message>
    <message>
        <source>iPad - iPad 优化视频方案1(*.mp4)</source>
        <translation>iPad - iPad optimized, preset 1(*.mp4)</translation>
    </message>
    <message>
        <source>iPad - iPad 优化视频方案2(*.mp4)</source>
        <translation>iPad - iPad optimized, preset 2(*.mp4)</translation>
    </message>
    <message>
        <source>iPhone - MPEG-4视频(*.mp4)</source>
        <translation>iPhone - MPEG-4 video(*.mp4)</translation>
    </message>
    <message>
        <source>iPhone - MPEG-4视频480P(*.mp4)</source>
        <translation>iPhone - MPEG-4 video 480p(*.mp4)</translation>
    </message>
    <message>
        <source>iPhone - MPEG-4视频宽屏(*.mp4)</source>
        <translation>iPhone - MPEG-4 widescreen video(*.mp4)</translation>
    </message>
    <message>
        <source>iPhone - MPEG-4高清晰视频(*.mp4)</source>
        <translation>iPhone - MPEG-4 high quality video(*.mp4)</translation>
    </message>
    <message>
        <source>iPhone - MPEG-4视频(320X240)(*.mp4)</source>
        <translation>iPhone - MPEG-4 video (320x240)(*.mp4)</translation>
    </message>
    <message>
        <source>iPhone - MPEG-4视频(480X320)(*.mp4)</source>
        <translation>iPhone - MPEG-4 video (480x320)(*.mp4)</translation>
    </message>
    <message>
        <source>MKV - MKV标准视频(*.mkv)</source>
        <translation>MKV - Standard MKV(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - HD高清MKV视频，采用H.264编码(*.mkv)</source>
        <translation>MKV - HD MKV, H.264(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - 网络上常用的MKV视频，采用XivD编码(*.mkv)</source>
        <translation>MKV - MKV for the web, XviD(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - 电脑上常用的MKV标准视频，采用XivD编码(*.mkv)</source>
        <translation>MKV - MKV for computers, XviD(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - 优化的MKV视频，采用DivX编码(*.mkv)</source>
        <translation>MKV - Optimized MKV, DivX(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - 高压缩的MKV视频，采用XivD编码(*.mkv)</source>
        <translation>MKV - High compression MKV, XviD(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - 高清的HD MKV视频，采用XivD编码(*.mkv)</source>
        <translation>MKV - HD MKV, XviD(*.mkv)</translation>
    </message>
    <message>
        <source>MOV - 标准MOV视频格式(*.mov)</source>
        <translation>MOV - Standard MOV(*.mov)</translation>
    </message>
    <message>
        <source>MOV - 高清MOV视频格式(*.mov)</source>
        <translation>MOV - HD MOV(*.mov)</translation>
    </message>
    <message>
        <source>MOV - 优化MOV视频格式(*.mov)</source>
        <translation>MOV - Optimized MOV(*.mov)</translation>
    </message>
    <message>
        <source>MOV - 高压缩MOV视频格式(*.mov)</source>
        <translation>MOV - High compression MOV(*.mov)</translation>
    </message>
    <message>
        <source>WMV - 标准WMV视频格式(*.wmv)</source>
        <translation>WMV - Standard WMV(*.wmv)</translation>
    </message>
    <message>
        <source>WMV - 高清WMV视频格式(*.wmv)</source>
        <translation>WMV - HD WMV(*.wmv)</translation>
    </message>
    <message>
        <source>WMV - 优化WMV视频格式(*.wmv)</source>
        <translation>WMV - Optimized WMV(*.wmv)</translation>
    </message>
    <message>
        <source>WMV - 高压缩WMV视频格式(*.wmv)</source>
        <translation>WMV - High compression WMV(*.wmv)</translation>
    </message>
    <message>
        <source>SWF - 标准的SWF视频格式(*.swf)</source>
        <translation>SWF - Standard SWF(*.swf)</translation>
    </message>
    <message>
        <source>SWF - 高清的SWF动画视频FLASH动画视频(*.swf)</source>
        <translation>SWF - HD SWF Flash animation(*.swf)</translation>
    </message>
    <message>
        <source>SWF - 优化的SWF视频格式(*.swf)</source>
        <translation>SWF - Optimized SWF(*.swf)</translation>
    </message>
    <message>
        <source>SWF - 高压缩的SWF视频格式(*.swf)</source>
        <translation>SWF - High compression SWF(*.swf)</translation>
    </message>
    <message>
        <source>DVD - PAL视频格式(*.mpg)</source>
        <translation>DVD - PAL(*.mpg)</translation>
    </message>
    <message>
        <source>DVD - NTSC视频格式(*.mpg)</source>
        <translation>DVD - NTSC(*.mpg)</translation>
    </message>
    <message>
        <source>VOB  - DVD视频格式(*.vob)</source>
        <translation>VOB  - DVD video(*.vob)</translation>
    </message>
    <message>
        <source>HD DVD - HD DVD高清视频格式(*.mpg)</source>
        <translation>HD DVD - HD DVD video(*.mpg)</translation>
    </message>
    <message>
        <source>SVCD - PAL视频格式(*.mpg)</source>
        <translation>SVCD - PAL(*.mpg)</translation>
    </message>
    <message>
        <source>SVCD - NTSC视频格式(*.mpg)</source>
        <translation>SVCD - NTSC(*.mpg)</translation>
    </message>
    <message>
        <source>VCD - PAL视频格式(*.mpg)</source>
        <translation>VCD - PAL(*.mpg)</translation>
    </message>
    <message>
        <source>VCD - NTSC视频格式(*.mpg)</source>
        <translation>VCD - NTSC(*.mpg)</translation>
    </message>
    <message>
        <source>HD - 高清AVI视频格式DivX视频编码(*.avi)</source>
        <translation>HD - HD AVI, DivX(*.avi)</translation>
    </message>
    <message>
        <source>HD - 高清AVI视频格式XviD视频编码(*.avi)</source>
        <translation>HD - HD AVI, XviD(*.avi)</translation>
    </message>
    <message>
        <source>HD - 高清AVI视频格式H.264视频编码(*.avi)</source>
        <translation>HD - HD AVI, H.264(*.avi)</translation>
    </message>
    <message>
        <source>HD - 高清MPEG-4视频格式(*.mp4)</source>
        <translation>HD - HD MPEG-4(*.mp4)</translation>
    </message>
    <message>
        <source>HD - 高清MOV视频格式(*.mov)</source>
        <translation>HD - HD MOV(*.mov)</translation>
    </message>
    <message>
        <source>HD - 高清ASF视频格式(*.asf)</source>
        <translation>HD - HD ASF(*.asf)</translation>
    </message>
    <message>
        <source>HD - 高清WMV视频格式(*.wmv)</source>
        <translation>HD - HD WMV(*.wmv)</translation>
    </message>
    <message>
        <source>HD - 高清DVD视频格式(*.vob)</source>
        <translation>HD - HD DVD video(*.vob)</translation>
    </message>
    <message>
        <source>HD - 高清MPEG-2视频格式(*.mpg)</source>
        <translation>HD - HD MPEG-2(*.mpg)</translation>
    </message>
    <message>
        <source>HD - 高清MKV视频格式(*.mkv)</source>
        <translation>HD - HD MKV(*.mkv)</translation>
    </message>
    <message>
        <source>AVI - AVI视频格式DivX视频编码(*.avi)</source>
        <translation>AVI - AVI, DivX(*.avi)</translation>
    </message>
    <message>
        <source>AVI - AVI视频格式XviD视频编码(*.avi)</source>
        <translation>AVI - AVI, XviD(*.avi)</translation>
    </message>
    <message>
        <source>AVI - AVI视频格式H.264视频编码(*.mp4)</source>
        <translation>AVI - AVI, H.264(*.mp4)</translation>
    </message>
    <message>
        <source>MOV - MOV视频格式(*.mov)</source>
        <translation>MOV - MOV video(*.mov)</translation>
    </message>
    <message>
        <source>ASF - ASF视频格式(*.asf)</source>
        <translation>ASF - ASF video(*.asf)</translation>
    </message>
    <message>
        <source>WMV - WMV视频格式(*.wmv)</source>
        <translation>WMV - WMV video(*.wmv)</translation>
    </message>
    <message>
        <source>MPEG-2 - MPEG-2视频格式(*.mpg)</source>
        <translation>MPEG-2 - MPEG-2 video(*.mpg)</translation>
    </message>
    <message>
        <source>MKV - MKV视频格式(*.mkv)</source>
        <translation>MKV - MKV video(*.mkv)</translation>
    </message>
    <message>
        <source>AVCHD - 高清AVI H.264编码视频格式(*.avi)</source>
        <translation>AVCHD - HD AVI, H.264(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 高清AVI视频格式DivX视频编码(*.avi)</source>
        <translation>AVI - HD AVI, DivX(*.avi)</translation>
    </message>
    <message>
        <source>AVI - 高清AVI视频格式XviD视频编码(*.avi)</source>
        <translation>AVI - HD AVI, XviD(*.avi)</translation>
    </message>
    <message>
        <source>MP4 - 高清AVCHD H.264编码视频格式(*.mp4)</source>
        <translation>MP4 - HD AVCHD, H.264(*.mp4)</translation>
    </message>
    <message>
        <source>MP4 - 高清MPEG-4视频格式(*.mp4)</source>
        <translation>MP4 - HD MPEG-4(*.mp4)</translation>
    </message>
    <message>
        <source>AVI - 高清AVI H.264编码视频格式(*.avi)</source>
        <translation>AVI - HD AVI, H.264(*.avi)</translation>
    </message>
    <message>
        <source>MP4 - 高清MPEG-4 H.264编码视频格式(*.mp4)</source>
        <translation>MP4 - HD MPEG-4, H.264(*.mp4)</translation>
    </message>
    <message>
        <source>MKV - 高清MKV H.264编码视频格式(*.mkv)</source>
        <translation>MKV - HD MKV, H.264(*.mkv)</translation>
    </message>
    <message>
        <source>MPEG-4 - 高清MPEG-4  H.264编码视频格式(*.mp4)</source>
        <translation>MPEG-4 - HD MPEG-4  H.264(*.mp4)</translation>
    </message>
    <message>
        <source>MP3 - 高清晰MP3音频格式(*.mp3)</source>
        <translation>MP3 - High quality MP3(*.mp3)</translation>
    </message>
    <message>
        <source>MP3 - 高压缩MP3音频格式(*.mp3)</source>
        <translation>MP3 - High compression MP3(*.mp3)</translation>
    </message>
    <message>
        <source>MP3 - 优化MP3音频格式(*.mp3)</source>
        <translation>MP3 - Optimized MP3(*.mp3)</translation>
    </message>
    <message>
        <source>MP3 - 标准MP3音频格式(*.mp3)</source>
        <translation>MP3 - Standard MP3(*.mp3)</translation>
    </message>
    <message>
        <source>WMA - 高清晰WMA音频格式(*.wma)</source>
        <translation>WMA - High quality WMA(*.wma)</translation>
    </message>
    <message>
        <source>WMA - 高压缩WMA音频格式(*.wma)</source>
        <translation>WMA - High compression WMA(*.wma)</translation>
    </message>
    <message>
        <source>WMA - 优化WMA音频格式(*.wma)</source>
        <translation>WMA - Optimized WMA(*.wma)</translation>
    </message>
    <message>
        <source>WMA - 标准WMA音频格式(*.wma)</source>
        <translation>WMA - Standard WMA(*.wma)</translation>
    </message>
    <message>
        <source>WAV - 高清晰WAV音频格式(*.wav)</source>
        <translation>WAV - High quality WAV(*.wav)</translation>
    </message>
    <message>
        <source>WAV - 高压缩WAV音频格式(*.wav)</source>
        <translation>WAV - High compression WAV(*.wav)</translation>
    </message>
    <message>
        <source>WAV - 优化WAV音频格式(*.wav)</source>
        <translation>WAV - Optimized WAV(*.wav)</translation>
    </message>
    <message>
        <source>WAV - 标准WAV音频格式(*.wav)</source>
        <translation>WAV - Standard WAV(*.wav)</translation>
    </message>
    <message>
        <source>MP3 - MPEG Layer-3音频格式(*.mp3)</source>
        <translation>MP3 - MPEG Layer-3 audio(*.mp3)</translation>
    </message>
    <message>
        <source>WMA - Windows媒体音频格式(*.wma)</source>
        <translation>WMA - Windows Media Audio(*.wma)</translation>
    </message>
    <message>
        <source>WAV - 波形音频格式(*.wav)</source>
        <translation>WAV - Waveform audio(*.wav)</translation>
    </message>
    <message>
        <source>AAC - 高级音频格式(*.aac)</source>
        <translation>AAC - Advanced Audio Coding(*.aac)</translation>
    </message>
    <message>
        <source>M4A - MPEG-4音频格式(*.m4a)</source>
        <translation>M4A - MPEG-4 audio(*.m4a)</translation>
    </message>
    <message>
        <source>OGG - Ogg Vorbis音频格式(*.ogg)</source>
        <translation>OGG - Ogg Vorbis audio(*.ogg)</translation>
    </message>
    <message>
        <source>RA - RealAudio音频格式(*.ra)</source>
        <translation>RA - RealAudio(*.ra)</translation>
    </message>
    <message>
        <source>AC3 - 杜比数字AC-3音频格式(*.ac3)</source>
        <translation>AC3 - Dolby Digital AC-3 audio(*.ac3)</translation>
    </message>
    <message>
        <source>AIFF - 音频交换文件格式(*.aiff)</source>
        <translation>AIFF - Audio Interchange File Format(*.aiff)</translation>
    </message>
    <message>
        <source>MP2 - MPEG Layer-2音频格式(*.mp2)</source>
        <translation>MP2 - MPEG Layer-2 audio(*.mp2)</translation>
    </message>
    <message>
        <source>FLAC - 音频格式(*.flac)</source>
        <translation>FLAC - FLAC audio(*.flac)</translation>
    </message>
    <message>
        <source>MP4 - MP4音频格式(*.m4a)</source>
        <translation>MP4 - MP4 audio(*.m4a)</translation>
    </message>
    <message>
        <source>AMR - 手机音频格式(*.amr)</source>
        <translation>AMR - Phone audio(*.amr)</translation>
    </message>
    <message>
        <source>MP4 - H.265/HEVC高效视频(*.mp4)</source>
        <translation>MP4 - H.265/HEVC efficient video(*.mp4)</translation>
    </message>
    <message>
        <source>MKV - H.265/HEVC高效视频(*.mkv)</source>
        <translation>MKV - H.265/HEVC efficient video(*.mkv)</translation>
    </message>
    <message>
        <source>MKV - AV1视频 Opus音频(*.mkv)</source>
        <translation>MKV - AV1 video, Opus audio(*.mkv)</translation>
    </message>
    <message>
        <source>WebM - AV1视频 Opus音频(*.webm)</source>
        <translation>WebM - AV1 video, Opus audio(*.webm)</translation>
    </message>
    <message>
        <source>WebM - VP9视频 Opus音频(*.webm)</source>
        <translation>WebM - VP9 video, Opus audio(*.webm)</translation>
    </message>
    <message>
        <source>MP4 - H.264恒定质量视频(*.mp4)</source>
        <translation>MP4 - H.264 at constant quality(*.mp4)</translation>
    </message>
    <message>
        <source>MKV - H.264视频 FLAC无损音频(*.mkv)</source>
        <translation>MKV - H.264 video, FLAC lossless audio(*.mkv)</translation>
    </message>
    <message>
        <source>Opus - Opus音频格式(*.opus)</source>
        <translation>Opus - Opus audio(*.opus)</translation>
    </message>
    <message>
        <source>AAC - AAC-LC音频格式(*.m4a)</source>
        <translation>AAC - AAC-LC audio(*.m4a)</translation>
    </message>
    <message>
        <source>FLAC - 无损音频格式(*.flac)</source>
        <translation>FLAC - Lossless audio(*.flac)</translation>
    </message>
    <message>
        <source>GIF - 动画图片(*.gif)</source>
        <translation>GIF - Animated picture(*.gif)</translation>
    </message>
    <message>
        <source>该格式无视频</source>
        <translation>No video in this format</translation>
    </message>
    <message>
        <source>保持原分辨率</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>无视频</source>
        <translation>No video</translation>
    </message>
    <message>
        <source>保持原帧速率</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>保持原视频模式</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>普通视频4:3模式</source>
        <translation>Standard 4:3</translation>
    </message>
    <message>
        <source>宽屏视频16:9模式</source>
        <translation>Widescreen 16:9</translation>
    </message>
    <message>
        <source>宽屏视频37:20模式</source>
        <translation>Widescreen 37:20</translation>
    </message>
    <message>
        <source>宽屏视频47:20模式</source>
        <translation>Widescreen 47:20</translation>
    </message>
    <message>
        <source>高质量</source>
        <translation>High quality</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>较小文件</source>
        <translation>Smaller file</translation>
    </message>
    <message>
        <source>无损</source>
        <translation>Lossless</translation>
    </message>
    <message>
        <source>无音频</source>
        <translation>No audio</translation>
    </message>
    <message>
        <source>保持原采样率</source>
        <translation>Same as source</translation>
    </message>
    <message>
        <source>视频分辨率：</source>
        <translation>Frame size:</translation>
    </message>
    <message>
        <source>视频参数</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>视频比特率：</source>
        <translation>Video bit rate:</translation>
    </message>
    <message>
        <source>视频帧率：</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>视频缩放：</source>
        <translation>Aspect ratio:</translation>
    </message>
    <message>
        <source>音频比特率：</source>
        <translation>Audio bit rate:</translation>
    </message>
    <message>
        <source>音频参数</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>音频采样率：</source>
        <translation>Sample rate:</translation>
    </message>
    <message>
        <source>直接覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>自动重命名</source>
        <translation>Rename automatically</translation>
    </message>
</context>
<context>
    <name>TJob</name>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>已停止 %1</source>
        <translation>Stopped %1</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
</context>
<context>
    <name>TJobListModel</name>
    <message>
        <source>输入文件</source>
        <translation>Input File</translation>
    </message>
    <message>
        <source>视频时间</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>输出文件</source>
        <translation>Output File</translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>当前时间</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>转换大小</source>
        <translation>Output Size</translation>
    </message>
</context>
<context>
    <name>TJobOutcome</name>
    <message>
        <source>文件已损坏或不完整，无法读取</source>
        <translation>the file is damaged or incomplete and cannot be read</translation>
    </message>
    <message>
        <source>编码器不接受所设的视频分辨率，请换一个视频分辨率再试</source>
        <translation>the encoder does not take this frame size; choose another frame size and try again</translation>
    </message>
    <message>
        <source>编码器不接受所设的视频帧率，请换一个视频帧率再试</source>
        <translation>the encoder does not take this frame rate; choose another frame rate and try again</translation>
    </message>
    <message>
        <source>编码器不接受所设的比特率，请换一个比特率再试</source>
        <translation>the encoder does not take this bit rate; choose another bit rate and try again</translation>
    </message>
    <message>
        <source>编码器不接受所设的音频采样率，请换一个音频采样率再试</source>
        <translation>the encoder does not take this sample rate; choose another sample rate and try again</translation>
    </message>
    <message>
        <source>编码器不接受这个文件的声道数，请换一种输出格式再试</source>
        <translation>the encoder does not take this file's channels; choose another output format and try again</translation>
    </message>
    <message>
        <source>编码器不接受所设的编码参数，请换一种输出格式或参数再试</source>
        <translation>the encoder does not take these settings; choose another output format or other settings and try again</translation>
    </message>
    <message>
        <source>输出目录不存在，请在“输出目录”中重新选择</source>
        <translation>the output folder does not exist; choose another one on the Output Folder tab</translation>
    </message>
    <message>
        <source>输出目录是只读的，无法写入，请选择另一个输出目录</source>
        <translation>the output folder is read-only; choose another output folder</translation>
    </message>
    <message>
        <source>磁盘空间已满，请腾出空间或选择另一个输出目录</source>
        <translation>the disk is full; free some space or choose another output folder</translation>
    </message>
    <message>
        <source>无法写入输出文件</source>
        <translation>the output file cannot be written</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>Converted</translation>
    </message>
    <message>
        <source>转换已停止</source>
        <translation>Conversion stopped</translation>
    </message>
    <message>
        <source>转换在这个文件开始之前就停止了</source>
        <translation>The conversion was stopped before this file started</translation>
    </message>
    <message>
        <source>无法打开或解码输入文件</source>
        <translation>the input file cannot be opened or decoded</translation>
    </message>
    <message>
        <source>转换完成的输出文件没有通过检查，其中的内容不完整</source>
        <translation>the converted output file failed its check: it is incomplete</translation>
    </message>
    <message>
        <source>转换时出错</source>
        <translation>an error occurred while converting</translation>
    </message>
    <message>
        <source>无法识别为视频或音频文件</source>
        <translation>not a video or audio file</translation>
    </message>
    <message>
        <source>无法打开或解码这个文件</source>
        <translation>the file cannot be opened or decoded</translation>
    </message>
    <message>
        <source>所选的输出格式不能用于这个文件</source>
        <translation>the chosen output format cannot be used for this file</translation>
    </message>
    <message>
        <source>文件已不存在</source>
        <translation>the file no longer exists</translation>
    </message>
    <message>
        <source>文件“%1”转换失败：%2。</source>
        <translation>Converting “%1” failed: %2.</translation>
    </message>
    <message>
        <source>详细信息：%1</source>
        <translation>Details: %1</translation>
    </message>
    <message>
        <source>转换完成。输入文件比它标明的时长短，其中的全部内容都已转换。</source>
        <translation>Converted. The input is shorter than it announces; all of it was converted.</translation>
    </message>
    <message>
        <source>以下文件没有添加到转换列表：</source>
        <translation>These files were not added to the job list:</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>……另有 %1 个文件，详见诊断日志。</source>
        <translation>…and %1 more files; see the diagnostic log.</translation>
    </message>
    <message>
        <source>添加在此停止，其后的 %1 个文件没有添加。</source>
        <translation>Adding stopped here; the %1 files after it were not added.</translation>
    </message>
    <message>
        <source>转换完成，但转换时出现了需要注意的情况。</source>
        <translation>Converted, with something to note.</translation>
    </message>
</context>
<context>
    <name>TJobPlan</name>
    <message>
        <source>%1 标准规定使用 %2</source>
        <translation>The %1 standard uses %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>原分辨率</source>
        <translation>source frame size</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>原帧速率</source>
        <translation>source frame rate</translation>
    </message>
    <message>
        <source>%1 帧/秒</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>原采样率</source>
        <translation>source sample rate</translation>
    </message>
    <message>
        <source>视频：%1；音频：%2</source>
        <translation>Video: %1; audio: %2</translation>
    </message>
    <message>
        <source>（%1 标准）</source>
        <translation> (%1 standard)</translation>
    </message>
</context>
<context>
    <name>TMainWindow</name>
    <message>
        <source>输出目录“%1”所在的磁盘只有 %2 可用空间，这次转换的 %3 个输出文件预计需要 %4。</source>
        <translation>The disk of the output folder “%1” has only %2 free; the %3 output files of this run are expected to take %4.</translation>
    </message>
    <message>
        <source>磁盘空间不足时转换会失败。是否仍然开始转换？</source>
        <translation>A conversion fails when the disk is full. Start the conversion anyway?</translation>
    </message>
    <message>
        <source>诊断日志</source>
        <translation>Diagnostic Log</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Add Files</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Add Folder</translation>
    </message>
    <message>
        <source>在该目录没有发现可以用的视频或音频文件！</source>
        <translation>No video or audio file that can be converted was found in this folder.</translation>
    </message>
    <message>
        <source>请先选择您需要删除的项目！</source>
        <translation>Select the job to remove first.</translation>
    </message>
    <message>
        <source>请先选中您需要重命名的项目！</source>
        <translation>Select the job to rename first.</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Select Output Folder</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Velnor</translation>
    </message>
    <message>
        <source>所有视频转换完成！如需转换其他视频文件，您可以点击“清空”按钮“清空”转换列表，然后进行添加文件。</source>
        <translation>All files are converted. To convert other files, click Clear to empty the job list, then add files.</translation>
    </message>
    <message>
        <source>正在转换，确定要停止转换并退出吗？</source>
        <translation>A conversion is running. Stop it and exit?</translation>
    </message>
    <message>
        <source>上次的转换列表没有正常结束，是否恢复？</source>
        <translation>The last job list was not closed properly. Restore it?</translation>
    </message>
</context>
<context>
    <name>TMainWindowLayout</name>
    <message>
        <source>我的格式</source>
        <translation>My profiles</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>添加一个文件</source>
        <translation>Add &amp;File…</translation>
    </message>
    <message>
        <source>添加多个文件</source>
        <translation>Add F&amp;iles…</translation>
    </message>
    <message>
        <source>添加整个目录</source>
        <translation>Add F&amp;older…</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>上移文件</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message>
        <source>下移文件</source>
        <translation>Move &amp;Down</translation>
    </message>
    <message>
        <source>删除选择</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>清空文件</source>
        <translation>&amp;Clear List</translation>
    </message>
    <message>
        <source>重新命名</source>
        <translation>Re&amp;name Output…</translation>
    </message>
    <message>
        <source>动作</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>停止转换</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>暂停转换</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>继续继续</source>
        <translation>&amp;Resume</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>转换设置</source>
        <translation>&amp;Options…</translation>
    </message>
    <message>
        <source>软件皮肤</source>
        <translation>&amp;Skin…</translation>
    </message>
    <message>
        <source>诊断日志</source>
        <translation>Diagnostic &amp;Log</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>帮助系统</source>
        <translation>Help &amp;Contents</translation>
    </message>
    <message>
        <source>官方网站</source>
        <translation>&amp;Web Site</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>添加需要转换的视频和音频</source>
        <translation>Add the video and audio files to convert</translation>
    </message>
    <message>
        <source>删除选中的转换列表</source>
        <translation>Remove the selected job</translation>
    </message>
    <message>
        <source>清空转换列表</source>
        <translation>Clear the job list</translation>
    </message>
    <message>
        <source>软件皮肤设置</source>
        <translation>Choose a skin</translation>
    </message>
    <message>
        <source>访问软件网站</source>
        <translation>Visit the web site</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>视频列表下移</source>
        <translation>Move the selected job down</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>视频列表上移</source>
        <translation>Move the selected job up</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>输出的视频重命名</source>
        <translation>Rename the output file</translation>
    </message>
    <message>
        <source>选择输出视频类别</source>
        <translation>Choose the output category</translation>
    </message>
    <message>
        <source>输出格式：</source>
        <translation>Output format:</translation>
    </message>
    <message>
        <source>软件网站：</source>
        <translation>Web site:</translation>
    </message>
    <message>
        <source>视频参数</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>音频参数</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>选择视频输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开视频输出目录</source>
        <translation>Open the output folder</translation>
    </message>
    <message>
        <source>输出目录：</source>
        <translation>Output folder:</translation>
    </message>
    <message>
        <source>播放提示音乐</source>
        <translation>Play a sound</translation>
    </message>
    <message>
        <source>打开输出文件夹</source>
        <translation>Open output folder</translation>
    </message>
    <message>
        <source>关闭计算机</source>
        <translation>Shut down</translation>
    </message>
    <message>
        <source>不进行任何操作</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>系统空闲时</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>最低优先级</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>较低优先级</source>
        <translation>Below normal</translation>
    </message>
    <message>
        <source>正常优先级</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>转换完成后：</source>
        <translation>When done:</translation>
    </message>
    <message>
        <source>输出文件存在时：</source>
        <translation>If the file exists:</translation>
    </message>
    <message>
        <source>CPU利用方式：</source>
        <translation>CPU priority:</translation>
    </message>
    <message>
        <source>同时转换的文件数：</source>
        <translation>Files at once:</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Output Format</translation>
    </message>
    <message>
        <source>输出目录</source>
        <translation>Output Folder</translation>
    </message>
    <message>
        <source>转换时进行实时视频预览</source>
        <translation>Show a live preview while converting</translation>
    </message>
    <message>
        <source>其他设置</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>转换设置</source>
        <comment>tab</comment>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>转换列表</source>
        <translation>Job list</translation>
    </message>
</context>
<context>
    <name>TMyProfilesMenu</name>
    <message>
        <source>我的格式</source>
        <translation>My profiles</translation>
    </message>
    <message>
        <source>我的格式文件</source>
        <translation>Velnor profile files</translation>
    </message>
    <message>
        <source>以下我的格式文件无法读取，已跳过，其余的格式已载入：</source>
        <translation>These profile files cannot be read and were skipped; the others were loaded:</translation>
    </message>
    <message>
        <source>保存为我的格式…</source>
        <translation>Save as my profile…</translation>
    </message>
    <message>
        <source>使用此格式</source>
        <translation>Use this profile</translation>
    </message>
    <message>
        <source>重命名…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>删除…</source>
        <translation>Delete…</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>导入我的格式…</source>
        <translation>Import a profile…</translation>
    </message>
    <message>
        <source>已有名为“%1”的我的格式，是否替换它？</source>
        <translation>A profile named &quot;%1&quot; exists already. Replace it?</translation>
    </message>
    <message>
        <source>另起一个名称：</source>
        <translation>Another name:</translation>
    </message>
    <message>
        <source>无法保存我的格式：</source>
        <translation>The profile cannot be saved: </translation>
    </message>
    <message>
        <source>保存为我的格式</source>
        <translation>Save as my profile</translation>
    </message>
    <message>
        <source>格式名称：</source>
        <translation>Profile name:</translation>
    </message>
    <message>
        <source>我的格式“%1”无法使用：</source>
        <translation>The profile &quot;%1&quot; cannot be used: </translation>
    </message>
    <message>
        <source>重命名我的格式</source>
        <translation>Rename the profile</translation>
    </message>
    <message>
        <source>新名称：</source>
        <translation>New name:</translation>
    </message>
    <message>
        <source>无法重命名我的格式：</source>
        <translation>The profile cannot be renamed: </translation>
    </message>
    <message>
        <source>确定要删除我的格式“%1”吗？</source>
        <translation>Delete the profile &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>无法删除我的格式：</source>
        <translation>The profile cannot be deleted: </translation>
    </message>
    <message>
        <source>导出我的格式</source>
        <translation>Export the profile</translation>
    </message>
    <message>
        <source>文件“%1”已存在，是否替换它？</source>
        <translation>The file &quot;%1&quot; exists already. Replace it?</translation>
    </message>
    <message>
        <source>无法导出我的格式：</source>
        <translation>The profile cannot be exported: </translation>
    </message>
    <message>
        <source>导入我的格式</source>
        <translation>Import a profile</translation>
    </message>
    <message>
        <source>无法导入我的格式文件</source>
        <translation>Cannot import the profile file</translation>
    </message>
</context>
<context>
    <name>TOptionsDialog</name>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>转换工作完成后</source>
        <translation>When the conversion is done</translation>
    </message>
    <message>
        <source>自动打开输出文件夹</source>
        <translation>Open the output folder</translation>
    </message>
    <message>
        <source>自动关闭计算机</source>
        <translation>Shut down the computer</translation>
    </message>
    <message>
        <source> 播放提示音乐</source>
        <translation>Play a sound</translation>
    </message>
    <message>
        <source>不进行任何操作</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>如果输出文件存在时</source>
        <translation>If the output file exists</translation>
    </message>
    <message>
        <source>直接覆盖输出文件</source>
        <translation>Overwrite it</translation>
    </message>
    <message>
        <source>自动重命名输出文件</source>
        <translation>Rename the new file automatically</translation>
    </message>
    <message>
        <source>转换时CPU利用方式</source>
        <translation>CPU priority while converting</translation>
    </message>
    <message>
        <source>系统空闲时进行</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>最低优先级进行</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>较低优先级进行</source>
        <translation>Below normal</translation>
    </message>
    <message>
        <source>正常优先级进行</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>转换参数</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>启用多线程模式   （同时进行转换的视频个数）</source>
        <translation>Convert several files at once</translation>
    </message>
    <message>
        <source>程序最大运行线程数--（同时进行转换的文件个数）</source>
        <translation>Files converted at once:</translation>
    </message>
    <message>
        <source>转换时进行实时视频预览</source>
        <translation>Show a live preview while converting</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>下次启动程序时生效</source>
        <translation>Takes effect the next time Velnor starts</translation>
    </message>
</context>
<context>
    <name>TOutputNaming</name>
    <message>
        <source>输出文件名不能为空！</source>
        <translation>The output file name cannot be empty.</translation>
    </message>
    <message>
        <source>输出文件名不能包含“/”！</source>
        <translation>The output file name cannot contain “/”.</translation>
    </message>
    <message>
        <source>输出文件名不能只包含空格！</source>
        <translation>The output file name cannot be only spaces.</translation>
    </message>
</context>
<context>
    <name>TPreviewPanel</name>
    <message>
        <source>视频预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>播放位置</source>
        <translation>Playback position</translation>
    </message>
    <message>
        <source>打开快照目录</source>
        <translation>Open Snapshot Folder</translation>
    </message>
    <message>
        <source>设置快照目录</source>
        <translation>Set Snapshot Folder…</translation>
    </message>
    <message>
        <source>快照保存类型</source>
        <translation>Snapshot Format</translation>
    </message>
    <message>
        <source>%1文件</source>
        <translation>%1 File</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>取消声音</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>快照</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>捕捉视频快照</source>
        <translation>Take a snapshot</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>视频快照设置</source>
        <translation>Snapshot settings</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Select Snapshot Folder</translation>
    </message>
</context>
<context>
    <name>TRunController</name>
    <message>
        <source>完成 %1 个，失败 %2 个</source>
        <translation>%1 converted, %2 failed</translation>
    </message>
    <message>
        <source>，未完成 %1 个</source>
        <translation>, %1 not finished</translation>
    </message>
    <message>
        <source>转换结束</source>
        <translation>Conversion finished</translation>
    </message>
    <message>
        <source>输入文件已不存在</source>
        <translation>the input file no longer exists</translation>
    </message>
    <message>
        <source>所选输出格式的设置无效</source>
        <translation>the settings of the chosen output format are not valid</translation>
    </message>
    <message>
        <source>%1 个文件无法开始转换：</source>
        <translation>%1 files could not be started:</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>……另有 %1 个，详见诊断日志。</source>
        <translation>…and %1 more; see the diagnostic log.</translation>
    </message>
    <message>
        <source>，已转换的部分保存在“%1”中</source>
        <translation>; what was converted is kept in “%1”</translation>
    </message>
</context>
<context>
    <name>TRunEstimate</name>
    <message>
        <source>剩余时间：未知</source>
        <translation>Time left: unknown</translation>
    </message>
    <message>
        <source>剩余时间：正在估算…</source>
        <translation>Time left: estimating…</translation>
    </message>
    <message>
        <source>剩余时间：%1</source>
        <translation>Time left: %1</translation>
    </message>
</context>
<context>
    <name>TRunPanel</name>
    <message>
        <source>开始转换</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>开始转换视频和音频</source>
        <translation>Start converting the video and audio files</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止全部视频的转换</source>
        <translation>Stop converting all files</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>暂停视频的转换</source>
        <translation>Pause the conversion</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>恢复视频的转换</source>
        <translation>Resume the conversion</translation>
    </message>
</context>
<context>
    <name>TRunStatus</name>
    <message>
        <source>完成 %1 个</source>
        <translation>%1 converted</translation>
    </message>
    <message>
        <source>，失败 %1 个</source>
        <translation>, %1 failed</translation>
    </message>
    <message>
        <source>，已停止 %1 个</source>
        <translation>, %1 stopped</translation>
    </message>
    <message>
        <source>，未开始 %1 个</source>
        <translation>, %1 not started</translation>
    </message>
    <message>
        <source>所有视频转换完成！如需转换其他视频文件，您可以点击“清空”按钮“清空”转换列表，然后进行添加文件。</source>
        <translation>All files are converted. To convert other files, click Clear to empty the job list, then add files.</translation>
    </message>
    <message>
        <source>转换结束：%1。</source>
        <translation>Conversion finished: %1.</translation>
    </message>
    <message>
        <source>把鼠标移到“失败”上可以看到原因。</source>
        <translation> Point at “Failed” to see why.</translation>
    </message>
    <message>
        <source>所有视频转换完成（%1 个）</source>
        <translation>All files converted (%1)</translation>
    </message>
</context>
<context>
    <name>TSkinDialog</name>
    <message>
        <source>Select skin</source>
        <translation>Select skin</translation>
    </message>
    <message>
        <source>视频参数</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>视频分辨率：</source>
        <translation>Frame size:</translation>
    </message>
    <message>
        <source>输出目录</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>转换时进行实时视频预览</source>
        <translation>Show a live preview while converting</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TSkins</name>
    <message>
        <source>蓝色Office2010</source>
        <translation>Office 2010 Blue</translation>
    </message>
    <message>
        <source>银色Office2010</source>
        <translation>Office 2010 Silver</translation>
    </message>
    <message>
        <source>黑色Office2010</source>
        <translation>Office 2010 Black</translation>
    </message>
    <message>
        <source>典雅绿色</source>
        <translation>Elegant Green</translation>
    </message>
    <message>
        <source>典雅粉色</source>
        <translation>Elegant Pink</translation>
    </message>
    <message>
        <source>典雅蓝色</source>
        <translation>Elegant Blue</translation>
    </message>
    <message>
        <source>经典灰色</source>
        <translation>Classic Grey</translation>
    </message>
    <message>
        <source>经典蓝色</source>
        <translation>Classic Blue</translation>
    </message>
    <message>
        <source>蓝色平面</source>
        <translation>Flat Blue</translation>
    </message>
    <message>
        <source>灰色平面</source>
        <translation>Flat Grey</translation>
    </message>
    <message>
        <source>深灰色皮肤</source>
        <translation>Dark Grey</translation>
    </message>
</context>
<context>
    <name>TSplashWindow</name>
    <message>
        <source>正在启动…</source>
        <translation>Starting…</translation>
    </message>
</context>
<context>
    <name>TWindowDialogs</name>
    <message>
        <source>所有文件格式 (*.*)</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>支持的视频/音频文件格式</source>
        <translation>Video and audio files</translation>
    </message>
    <message>
        <source>支持的视频文件格式</source>
        <translation>Video files</translation>
    </message>
    <message>
        <source>支持的音频文件格式</source>
        <translation>Audio files</translation>
    </message>
</context>
</TS>
