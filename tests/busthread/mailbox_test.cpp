// The mailbox between the window's thread and the bus thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Mailbox.h"

namespace {

TEST(MailboxTest, ItemsPutOnOneThreadComeOutOnAnotherInTheirOrder) {
  Mailbox<int> mailbox;
  std::thread producer([&] {
    for (int item = 0; item < 1000; ++item) mailbox.Put(item);
  });
  // Taken while they are put in.
  std::vector<int> taken;
  // Take gives nullopt while the mailbox is empty, so this loop spins rather than blocks until all
  // 1000 items have come through.
  while (taken.size() < 1000) {
    if (const std::optional<int> item = mailbox.Take()) taken.push_back(*item);
  }
  producer.join();
  // ASSERT stops at the first item out of place, so one swap gives one failure, not hundreds.
  for (int item = 0; item < 1000; ++item) ASSERT_EQ(taken[item], item);
  EXPECT_EQ(mailbox.Take(), std::nullopt);
}

TEST(MailboxTest, CloseDropsWhatIsInItAndWhatComesLater) {
  Mailbox<std::string> mailbox;
  mailbox.Put("queued");
  // The join makes the close on the other thread finish before the checks read the mailbox.
  std::thread closer([&] { mailbox.Close(); });
  closer.join();
  EXPECT_TRUE(mailbox.Empty());
  mailbox.Put("after the close");
  EXPECT_EQ(mailbox.Take(), std::nullopt);
}

}  // namespace
