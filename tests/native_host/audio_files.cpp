/*
 * Turns a signal function into an audio file, either as WAV bytes put together by hand or through
 * an FFmpeg encoder and muxer. Both ways ask the signal for each frame and channel, clamp the
 * answer to -1..1 and scale it to the sample format. The encoder path opens the codec, copies its
 * parameters to the stream and writes the header before the first packet; frames then go in block
 * by block, a drain step moves finished packets to the file, and a flush and trailer complete it.
 */
#include "audio_files.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tvn::test {

// QVERIFY and QCOMPARE return from this function on failure, so it has to be void, and the calling
// test carries on after it.
void writeWav(const QString &path, int rate, int channels, std::int64_t frames, const Signal &signal) {
  QByteArray data;
  data.reserve(int(frames * channels * 2));
  for (std::int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767, -1.0 gives -32767 and
      // 0.5 gives 16384.
      const auto v = qint16(std::lround(std::clamp(signal(f, c), -1.0, 1.0) * 32767.0));
      data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
  auto le32 = [](quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    return b;
  };
  auto le16 = [](quint16 v) { return QByteArray{}.append(char(v & 0xff)).append(char(v >> 8)); };
  // The RIFF size counts what follows it: 4 bytes "WAVE", 24 of format chunk and 8 of data header
  // make 36, plus the samples. One frame takes channels * 2 bytes.
  QByteArray file = "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) +
                    le16(quint16(channels)) + le32(quint32(rate)) + le32(quint32(rate * channels * 2)) +
                    le16(quint16(channels * 2)) + le16(16) + "data" + le32(quint32(data.size())) + data;
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  QCOMPARE(out.write(file), file.size());
}

QString encodeAudio(const QString &path, const char *muxer, const char *encoderName, int rate, int channels,
                    std::int64_t bitRate, std::int64_t frames, const Signal &signal,
                    const AVChannelLayout *layout) {
  const AVCodec *codec = avcodec_find_encoder_by_name(encoderName);
  if (!codec) return QStringLiteral("no encoder %1").arg(encoderName);
  const QByteArray file = QFile::encodeName(path);
  AVFormatContext *oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, muxer, file.constData()) < 0 || !oc)
    return QStringLiteral("no muxer %1").arg(muxer);
  // Every early return below releases the context through this deleter, which closes the output
  // file first if it was opened.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> format(oc, [](AVFormatContext *c) {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  });
  AVStream *stream = avformat_new_stream(oc, nullptr);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> enc(avcodec_alloc_context3(codec),
                                                                  [](AVCodecContext *c) { avcodec_free_context(&c); });
  const AVSampleFormat preferred[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P};
  // The encoder's first format is the fallback; the loop then takes the first preferred one it
  // supports. Without a list the loops find nothing and 16-bit stays.
  enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  for (AVSampleFormat want : preferred) {
    bool found = false;
    for (const AVSampleFormat *f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) found |= *f == want;
    if (found) {
      enc->sample_fmt = want;
      break;
    }
  }
  enc->sample_rate = rate;
  if (layout)
    av_channel_layout_copy(&enc->ch_layout, layout);
  else
    av_channel_layout_default(&enc->ch_layout, channels);
  enc->bit_rate = bitRate;
  enc->time_base = AVRational{1, rate};
  // Must be set before the encoder is opened, since the encoder then puts its setup data into the
  // context, from where the stream parameters are copied.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(enc.get(), codec, nullptr) < 0) return QStringLiteral("cannot open %1").arg(encoderName);
  avcodec_parameters_from_context(stream->codecpar, enc.get());
  stream->time_base = enc->time_base;
  if (avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE) < 0) return QStringLiteral("cannot write");
  if (avformat_write_header(oc, nullptr) < 0) return QStringLiteral("cannot write header");

  std::unique_ptr<AVPacket, void (*)(AVPacket *)> packet(av_packet_alloc(), [](AVPacket *p) { av_packet_free(&p); });
  // EAGAIN means the encoder wants more input and EOF that the flush is complete, so both end a
  // drain normally. Timestamps are rescaled because the muxer may have changed the stream's time
  // base while writing the header.
  auto drain = [&]() -> bool {
    for (;;) {
      const int r = avcodec_receive_packet(enc.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(oc, packet.get()) < 0) return false;
    }
  };
  const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
  const bool planar = av_sample_fmt_is_planar(enc->sample_fmt);
  for (std::int64_t at = 0; at < frames; at += frameSize) {
    std::unique_ptr<AVFrame, void (*)(AVFrame *)> frame(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    // The last block may be short: 132300 frames in blocks of 1152 leave 972.
    frame->nb_samples = int(std::min<std::int64_t>(frameSize, frames - at));
    frame->format = enc->sample_fmt;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return QStringLiteral("no frame");
    for (int i = 0; i < frame->nb_samples; ++i)
      for (int c = 0; c < channels; ++c) {
        const double v = std::clamp(signal(at + i, c), -1.0, 1.0);
        // Planar formats have one buffer per channel. Interleaved stereo puts frame 3, channel 1
        // into slot 7.
        const int slot = planar ? i : i * channels + c;
        uint8_t *plane = frame->extended_data[planar ? c : 0];
        switch (enc->sample_fmt) {
          case AV_SAMPLE_FMT_FLT:
          case AV_SAMPLE_FMT_FLTP:
            reinterpret_cast<float *>(plane)[slot] = float(v);
            break;
          case AV_SAMPLE_FMT_S16:
          case AV_SAMPLE_FMT_S16P:
            reinterpret_cast<int16_t *>(plane)[slot] = int16_t(std::lround(v * 32767.0));
            break;
          case AV_SAMPLE_FMT_S32:
          case AV_SAMPLE_FMT_S32P:
            reinterpret_cast<int32_t *>(plane)[slot] = int32_t(std::llround(v * 2147483647.0));
            break;
          default:
            return QStringLiteral("unexpected sample format");
        }
      }
    frame->pts = at;
    if (avcodec_send_frame(enc.get(), frame.get()) < 0 || !drain()) return QStringLiteral("cannot encode");
  }
  // A null frame makes the encoder release the packets it still holds; without it the end of the
  // signal would be missing.
  if (avcodec_send_frame(enc.get(), nullptr) < 0 || !drain()) return QStringLiteral("cannot flush");
  if (av_write_trailer(oc) < 0) return QStringLiteral("cannot finish");
  return {};
}

}  // namespace tvn::test
