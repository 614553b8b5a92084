# Read by CTest after the test programs' lists: the single tests that take
# longest (several seconds each, against well under a second for most), so
# that a run starts them first and does not end on one of them alone. COST is
# a weight, the larger the sooner; a test without one counts 0, and CTest's
# record of the last run's times (Testing/Temporary/CTestCostData.txt) takes
# over once there is one. A name that no longer exists, or that a build does
# not list (the sanitizer build's tests are shares of the programs), is
# passed over.
set_tests_properties(
  BoardSweep.EveryCommandKeepsWhatTheBoardWroteAtAnyOfItsSteps
  PROPERTIES COST 6)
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
