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
  std::vector<int> taken;
  for (int item = 0; item < 1000; ++item) taken.push_back(*mailbox.Wait());
  producer.join();
  for (int item = 0; item < 1000; ++item) ASSERT_EQ(taken[item], item);
  EXPECT_EQ(mailbox.Take(), std::nullopt);
}

TEST(MailboxTest, CloseDropsWhatIsInItAndWhatComesLaterAndEndsAWait) {
  Mailbox<std::string> mailbox;
  std::optional<std::string> waited = "not yet";
  std::thread waiter([&] {
    while (std::optional<std::string> item = mailbox.Wait()) waited = item;
    waited.reset();
  });
  mailbox.Put("queued");
  mailbox.Close();
  waiter.join();
  EXPECT_EQ(waited, std::nullopt);
  mailbox.Put("after the close");
  EXPECT_EQ(mailbox.Take(), std::nullopt);
  EXPECT_EQ(mailbox.Wait(), std::nullopt);
}

}  // namespace
