# Read by CTest after the test programs' lists: the listed tests that take
# longest (seconds, about, in the sanitizer build), so that a run starts them
# first. A name that no longer exists is passed over.
set_tests_properties(
  CopyFileData.SharesBlocksWhereTheFileSystemCan
  CopyFileData.FailuresOfTheFileLayerEndEveryMethod
  CliStopTest.TheProgramStopsInTheMiddleOfACopyOnASignal
  PROPERTIES COST 5)
set_tests_properties(
  CommandLine/AllOrNothing.EveryFailedOperationLeavesBothAreasAsBeforeOrAsAfter/LinkedMove
  CommandLine/AllOrNothing.EveryFailedOperationLeavesBothAreasAsBeforeOrAsAfter/LinkedMoveAcrossFileSystems
  CommandLine/AllOrNothing.EveryFailedOperationLeavesBothAreasAsBeforeOrAsAfter/LinkedMoveToAnotherVolume
  CommandLine/AllOrNothing.EveryFailedOperationLeavesBothAreasAsBeforeOrAsAfter/LinkedMoveWithoutRenameNoreplace
  Commands/StopTest.AStopAtAnyLookLeavesBothAreasAsTheyWere/Copy
  Commands/StopTest.AStopAtAnyLookLeavesBothAreasAsTheyWere/MoveToAnotherVolume
  AllCommands/FaultInjection.NothingIsLostWhateverOperationFails/LinkedMove
  PROPERTIES COST 4)
set_tests_properties(
  Commands/StopTest.AStopAtAnyLookLeavesBothAreasAsTheyWere/Move
  Commands/StopTest.AStopAtAnyLookLeavesBothAreasAsTheyWere/MoveWhoseRenameCrossesFileSystems
  RecordSearch.FindsAndRemovesTheFilesRecordsWhereverTheyStand
  CliTest.MessagesFollowTheLocaleAndFilesStayTheSame
  CopyFileData.StopsBetweenChunks
  CopyFileData.PicksTheMethodByTheSource
  PROPERTIES COST 3)
