// The order of the packets into the writer: it depends only on the items, never on the order in
// which the stages happened to hand them in; ends, aborts and refused items.
#include "engine/transcode/WriteOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/TextFormat.h"

namespace {

constexpr AVRational kMillis{1, 1000};
constexpr int64_t kUnset = AV_NOPTS_VALUE;

// One item a stage hands in: a packet at Ms (kUnset: a packet without times) or a position mark
// at Ms.
struct TItemSpec {
  int Stream;
  bool Mark;
  int64_t Ms;
};

TStageItem MakeItem(const TItemSpec& ASpec) {
  if (ASpec.Mark)
    return TStageItem::Mark(TStageItem::TKind::Position, ASpec.Ms * 1000);
  TStageItem item;
  item.Packet.reset(av_packet_alloc());
  item.Packet->dts = ASpec.Ms;
  item.Packet->pts = ASpec.Ms;
  return item;
}

// "1:P40" for a packet of stream 1 at 40 ms, "0:M20" for a mark, "0:P-" for a packet without
// times.
std::string ItemText(int AStream, const TStageItem& AItem) {
  if (AItem.Kind != TStageItem::TKind::Packet)
    return FormatText("%d:M%lld", AStream, static_cast<long long>(AItem.Time / 1000));
  if (AItem.Packet->dts == kUnset)
    return FormatText("%d:P-", AStream);
  return FormatText("%d:P%lld", AStream, static_cast<long long>(AItem.Packet->dts));
}

// Hands in AItems in the order given, each stream closed after its last item (AEndsRunStream as
// ending the run), while the writer's side takes from the order on a thread of its own; returns
// what the writer got, the last entry telling how the order ended.
std::vector<std::string> Drain(int AStreams, const std::vector<TItemSpec>& AItems,
                               int AEndsRunStream) {
  TWriteOrder order(std::vector<AVRational>(AStreams, kMillis));
  std::vector<std::string> got;
  std::thread writer([&] {
    for (;;) {
      int stream = -1;
      TStageItem item;
      const TWriteOrder::TNext next = order.Next(stream, item);
      if (next != TWriteOrder::TNext::Item) {
        got.push_back(next == TWriteOrder::TNext::Done ? "done" : "end run");
        return;
      }
      got.push_back(ItemText(stream, item));
    }
  });
  std::vector<size_t> last(AStreams, 0);
  for (size_t i = 0; i < AItems.size(); ++i)
    last[AItems[i].Stream] = i;
  for (size_t i = 0; i < AItems.size(); ++i) {
    const int s = AItems[i].Stream;
    // Refused once the order has ended the run.
    order.Inlet(s).Push(MakeItem(AItems[i]));
    if (last[s] == i)
      order.Inlet(s).Close(s == AEndsRunStream);
  }
  writer.join();
  return got;
}

struct TOrderCase {
  const char* Name;
  int Streams;
  std::vector<TItemSpec> Items;  // each stream's in its own order, the streams one after another
  int EndsRunStream;             // closed as ending the run; -1 none
  std::vector<std::string> Expected;
};

class WriteOrderCases : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(WriteOrderCases, GivesTheSameOrderWhateverOrderTheStagesHandItIn) {
  const TOrderCase& c = GetParam();
  // As given (stream after stream), and with the streams interleaved from the last one.
  std::vector<TItemSpec> interleaved;
  std::vector<std::vector<TItemSpec>> perStream(c.Streams);
  for (const TItemSpec& item : c.Items)
    perStream[item.Stream].push_back(item);
  for (size_t i = 0; i < c.Items.size(); ++i)
    for (int s = c.Streams - 1; s >= 0; --s)
      if (i < perStream[s].size())
        interleaved.push_back(perStream[s][i]);
  EXPECT_EQ(Drain(c.Streams, c.Items, c.EndsRunStream), c.Expected);
  EXPECT_EQ(Drain(c.Streams, interleaved, c.EndsRunStream), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, WriteOrderCases,
    ::testing::Values(
        TOrderCase{"SmallestTimeFirst",
                   2,
                   {{0, false, 0}, {0, false, 40}, {0, false, 80}, {1, false, 20}, {1, false, 60}},
                   -1,
                   {"0:P0", "1:P20", "0:P40", "1:P60", "0:P80", "done"}},
        TOrderCase{"PacketBeforeMarkOfTheSameTimeThenStreamOrder",
                   3,
                   {{0, true, 40}, {1, false, 40}, {2, false, 40}},
                   -1,
                   {"1:P40", "2:P40", "0:M40", "done"}},
        TOrderCase{"MarksLetTheOtherStreamsOn",
                   2,
                   {{0, true, 500}, {0, false, 900}, {1, false, 100}, {1, false, 700}},
                   -1,
                   {"1:P100", "0:M500", "1:P700", "0:P900", "done"}},
        TOrderCase{"PacketWithoutTimesKeepsItsStreamsLastTime",
                   2,
                   {{0, false, 0}, {0, false, kUnset}, {1, false, 10}},
                   -1,
                   {"0:P0", "0:P-", "1:P10", "done"}},
        TOrderCase{"AStreamWhoseEndEndsTheRunEndsItOnceWritten",
                   2,
                   {{0, false, 0}, {1, false, 10}, {1, false, 20}},
                   0,
                   {"0:P0", "end run"}}),
    [](const ::testing::TestParamInfo<TOrderCase>& AInfo) { return AInfo.param.Name; });

TEST(WriteOrder, AbortedEndsTheWriterAndRefusesWhatStillComes) {
  TWriteOrder order({kMillis, kMillis});
  ASSERT_TRUE(order.Inlet(0).Push(MakeItem({0, false, 0})));
  order.Abort();
  int stream = -1;
  TStageItem item;
  EXPECT_EQ(order.Next(stream, item), TWriteOrder::TNext::Aborted);
  EXPECT_FALSE(order.Inlet(1).Push(MakeItem({1, false, 0})));
}

TEST(WriteOrder, FinishedRefusesWhatStillComes) {
  TWriteOrder order({kMillis});
  order.Finish();
  EXPECT_FALSE(order.Inlet(0).Push(MakeItem({0, false, 0})));
}

TEST(WriteOrder, AStreamHasEndedOnceClosedAndEverythingItSentWasTaken) {
  TWriteOrder order({kMillis, kMillis});
  ASSERT_TRUE(order.Inlet(0).Push(MakeItem({0, false, 0})));
  order.Inlet(0).Close(false);
  order.Inlet(1).Close(false);
  EXPECT_EQ(order.EndedStreams(), (std::vector<bool>{false, true}));
  int stream = -1;
  TStageItem item;
  ASSERT_EQ(order.Next(stream, item), TWriteOrder::TNext::Item);
  EXPECT_EQ(stream, 0);
  EXPECT_EQ(order.EndedStreams(), (std::vector<bool>{true, true}));
}

}  // namespace

namespace {

// A gate that counts the items that passed it.
class TCountingGate final : public TRouteGate {
 public:
  void Pass() const override { ++FPassed; }
  int Passed() const { return FPassed; }

 private:
  mutable int FPassed = 0;
};

}  // namespace

// Where the scheduler holds its stages at a pause: both ends of a route pass its gate for every
// item they move.
TEST(RouteGate, BothEndsOfEveryRoutePassIt) {
  TCountingGate gate;
  TStageQueue queue(4, &gate);
  ASSERT_TRUE(queue.Push(MakeItem({0, false, 40})));
  ASSERT_TRUE(queue.Push(MakeItem({0, true, 80})));
  TStageItem item;
  ASSERT_TRUE(queue.Pop(item));
  EXPECT_EQ(gate.Passed(), 3);
  ASSERT_TRUE(queue.Pop(item));
  EXPECT_EQ(gate.Passed(), 4);

  TCountingGate writerGate;
  TWriteOrder order({kMillis}, &writerGate);
  ASSERT_TRUE(order.Inlet(0).Push(MakeItem({0, false, 40})));
  order.Inlet(0).Close(false);
  EXPECT_EQ(writerGate.Passed(), 1);
  int stream = -1;
  ASSERT_EQ(order.Next(stream, item), TWriteOrder::TNext::Item);
  EXPECT_EQ(writerGate.Passed(), 2);
}
