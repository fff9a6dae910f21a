// The marks an edit leaves in the model, against their plain forms: the
// channel-change bitmaps as CsmdLib::SetBitPtn sets them, and the backup
// blocks' dirty flags read and written through GetValue and PutValue.

#include <ModelLib/CsmdLib.h>
#include <ModelLib/CsmdModel.h>
#include <ModelLib/SmdBlocks.h>
#include <ModelLib/SmdDataSet.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

const T_SMD_DATASET* const kDataSets[] = {&smd_DataSet_QK10, &smd_DataSet_QK20};

TEST(ModelMarks, ChannelChangeBitmapsMatchTheBitPatternForm) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    std::vector<uint8_t> image(SMD_MIXER_SIZE);
    CsmdModel model(*dataSet, image.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
    for (const T_SMD_STRARY_DEF* def = dataSet->strAryTbl; def->id != 0; ++def) {
      const T_SMD_STRARY* row = model.Structure(def->id);
      ASSERT_NE(row, nullptr);
      // Every channel, the ones beyond the last and the last bit a bitmap holds.
      std::vector<uint16_t> channels;
      for (uint16_t channel = 0; channel <= row->chNum + 1; ++channel) channels.push_back(channel);
      channels.push_back(uint16_t(row->bitmapBytes * 8 - 1));
      channels.push_back(uint16_t(row->bitmapBytes * 8));
      for (uint16_t channel : channels) {
        std::vector<uint8_t> expected(SMD_BLOCK_ASSIGN_TASKS * SMD_BITMAP_BYTES_MAX);
        const bool inRange = channel < row->chNum;
        for (uint32_t task = 0; inRange && task < SMD_BLOCK_ASSIGN_TASKS; ++task) {
          CsmdLib::SetBitPtn(1, 1, channel, row->bitmapBytes,
                             expected.data() + task * SMD_BITMAP_BYTES_MAX);
        }
        EXPECT_EQ(model.MarkChChg(def->id, channel), inRange ? SMD_OK : SMD_ERR);
        for (uint32_t task = 0; task < SMD_BLOCK_ASSIGN_TASKS; ++task) {
          std::vector<uint8_t> taken(SMD_BITMAP_BYTES_MAX);
          ASSERT_EQ(model.TakeChChgAsgn(SMD_TASK_OBSERVER + task, def->id, taken.data()), SMD_OK);
          const uint8_t* want = expected.data() + task * SMD_BITMAP_BYTES_MAX;
          EXPECT_EQ(std::vector<uint8_t>(taken.begin(), taken.begin() + row->bitmapBytes),
                    std::vector<uint8_t>(want, want + row->bitmapBytes))
              << "structure " << def->id << " channel " << channel << " task " << task;
        }
      }
    }
  }
}

// The block flags an edit with these details raises, read and written by uid.
void plainBlockFlags(CsmdModel& model, uint32_t* tasks, uint32_t* details) {
  for (uint32_t i = 0; i < smd_BackupBlockTblCount; ++i) {
    const T_SMD_BACKUP_BLOCK& block = smd_BackupBlockTbl[i];
    int32_t flag = 0;
    if ((*details & block.mask) == 0 || model.GetValue(block.flagUid, 0, &flag) < 0 || flag != 0) {
      continue;
    }
    model.PutValue(block.flagUid, 0, 1);
    *model.DirtyWord(block.flagUid, 0) |= SMD_TASKS_BLOCK;
    *tasks |= SMD_TASKBIT_EDITOR;
    *details |= block.detailBit;
  }
}

TEST(ModelMarks, BlockFlagsMatchTheFormThatLooksEachFlagUp) {
  for (const T_SMD_DATASET* dataSet : kDataSets) {
    for (uint32_t i = 0; i < smd_BackupBlockTblCount; ++i) {
      const T_SMD_BACKUP_BLOCK& block = smd_BackupBlockTbl[i];
      // The block's own bits, every bit, none; with the flag clear, raised, or holding another
      // value, one in its second byte only or every bit.
      for (uint32_t detailsIn : {block.mask, 0xFFFFFFFFu, 0u, block.mask | block.detailBit}) {
        for (int32_t flagIn : {0, 1, 7, 0x100, -1}) {
          std::vector<uint8_t> image(SMD_MIXER_SIZE);
          std::vector<uint8_t> plainImage(SMD_MIXER_SIZE);
          CsmdModel model(*dataSet, image.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
          CsmdModel plain(*dataSet, plainImage.data(), SMD_MIXER_SIZE, dataSet->modelNumber);
          model.PutValue(block.flagUid, 0, flagIn);
          plain.PutValue(block.flagUid, 0, flagIn);
          uint32_t tasks = 0x1;
          uint32_t details = detailsIn;
          uint32_t plainTasks = 0x1;
          uint32_t plainDetails = detailsIn;
          model.SetDirtyFlagForEditor(&tasks, &details);
          plainBlockFlags(plain, &plainTasks, &plainDetails);
          EXPECT_EQ(tasks, plainTasks) << i << " " << detailsIn << " " << flagIn;
          EXPECT_EQ(details, plainDetails) << i << " " << detailsIn << " " << flagIn;
          EXPECT_EQ(image, plainImage) << i << " " << detailsIn << " " << flagIn;
          for (uint32_t j = 0; j < smd_BackupBlockTblCount; ++j) {
            const uint16_t uid = smd_BackupBlockTbl[j].flagUid;
            EXPECT_EQ(*model.DirtyWord(uid, 0), *plain.DirtyWord(uid, 0)) << i << " " << j;
          }
        }
      }
    }
  }
}

}  // namespace
