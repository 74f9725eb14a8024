(* SPDX-License-Identifier: BSL-1.0 *)
(* Every double operation of the fast path has an exact result of zero or
   of at least 2^-1022 in magnitude, so that Range.v's unbounded format
   models it: values are multiples of a power of two that no rounding
   loses, and the quotients' terms keep a lower bound through each step. *)
From Coq Require Import Reals Lra Lia.
From Flocq Require Import Core.
From Divdc3 Require Import Double.
Open Scope R_scope.

Notation pow2 := (bpow radix2).

(* x is an integer multiple of 2^k. *)
Definition multiple k x := exists m : Z, x = F2R (Float radix2 m k).

Lemma multiple_le : forall j k x, (j <= k)%Z -> multiple k x -> multiple j x.
Proof.
  intros j k x H [m E]. exists (m * Z.pow 2 (k - j))%Z.
  now rewrite E, (F2R_change_exp radix2 j m k H).
Qed.

Lemma multiple_plus : forall k x y, multiple k x -> multiple k y -> multiple k (x + y).
Proof.
  intros k x y [m E] [n F]. exists (m + n)%Z. subst. unfold F2R. simpl. rewrite plus_IZR. ring.
Qed.

Lemma multiple_opp : forall k x, multiple k x -> multiple k (- x).
Proof.
  intros k x [m E]. exists (- m)%Z. subst. unfold F2R. simpl. rewrite opp_IZR. ring.
Qed.

Lemma multiple_minus : forall k x y, multiple k x -> multiple k y -> multiple k (x - y).
Proof. intros. unfold Rminus. auto using multiple_plus, multiple_opp. Qed.

Lemma multiple_mult : forall j k x y, multiple j x -> multiple k y -> multiple (j + k) (x * y).
Proof.
  intros j k x y [m E] [n F]. exists (m * n)%Z. subst. unfold F2R. simpl.
  rewrite mult_IZR, bpow_plus. ring.
Qed.

Lemma multiple_zero_or_above : forall k x, multiple k x -> x = 0 \/ pow2 k <= Rabs x.
Proof.
  intros k x [m E]. destruct (Z.eq_dec m 0) as [Z|NZ].
  - left. subst. unfold F2R. simpl. ring.
  - right. subst. unfold F2R. simpl. rewrite Rabs_mult, (Rabs_pos_eq (pow2 k)) by apply bpow_ge_0.
    rewrite <- Rmult_1_l at 1. apply Rmult_le_compat_r; [apply bpow_ge_0|].
    rewrite <- abs_IZR. apply IZR_le. lia.
Qed.

Section Rounding.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.

(* No rounding loses a multiple of 2^k: it rounds to a multiple of its own
   quantum, which is a multiple of 2^k, or else the value is a double. *)
Lemma multiple_round : forall k x, multiple k x -> multiple k (rd rnd x).
Proof.
  intros k x Hx. unfold rd, round.
  destruct (Z_le_gt_dec k (cexp radix2 fexp x)) as [H|H].
  - apply multiple_le with (cexp radix2 fexp x); [exact H|]. eexists. reflexivity.
  - destruct Hx as [m E].
    assert (F : generic_format radix2 fexp x).
    { rewrite E, (F2R_change_exp radix2 (cexp radix2 fexp x) m k) by lia.
      apply generic_format_F2R. intros _. rewrite <- F2R_change_exp by lia. rewrite <- E. lia. }
    fold (round radix2 fexp rnd x).
    rewrite round_generic by (auto with typeclass_instances).
    exists m. exact E.
Qed.

(* A double of at least 2^e in magnitude is a multiple of 2^(e - 52). *)
Lemma double_multiple : forall e x, double x -> pow2 e <= Rabs x -> multiple (e - 52) x.
Proof.
  intros e x Hx He. apply multiple_le with (cexp radix2 fexp x).
  - unfold cexp, FLT_exp, emin, prec.
    assert (e + 1 <= mag radix2 x)%Z by (apply mag_ge_bpow; replace (e + 1 - 1)%Z with e by lia; exact He).
    lia.
  - exists (Ztrunc (scaled_mantissa radix2 fexp x)). exact Hx.
Qed.

(* Rounding keeps a lower bound that is a double. *)
Lemma round_above : forall e z, (emin <= e)%Z -> pow2 e <= Rabs z -> pow2 e <= Rabs (rd rnd z).
Proof.
  intros e z He H. unfold rd.
  assert (F : generic_format radix2 fexp (pow2 e)) by (apply generic_format_FLT_bpow; [reflexivity | exact He]).
  assert (0 < pow2 e) by apply bpow_gt_0.
  destruct (Rle_or_lt 0 z) as [P|N].
  - rewrite Rabs_pos_eq in H by lra.
    assert (pow2 e <= round radix2 fexp rnd z).
    { rewrite <- (round_generic radix2 fexp rnd (pow2 e) F). apply round_le; auto with typeclass_instances. }
    rewrite Rabs_pos_eq; lra.
  - rewrite Rabs_left in H by lra.
    assert (round radix2 fexp rnd z <= - pow2 e).
    { rewrite <- (round_generic radix2 fexp rnd (- pow2 e)) by now apply generic_format_opp.
      apply round_le; auto with typeclass_instances; lra. }
    rewrite Rabs_left; lra.
Qed.

(* The operands: doubles of magnitude at least 2^lowest. *)
Definition operand x := double x /\ pow2 lowest <= Rabs x.

(* What the sums are built from: products of two operands, exact or
   rounded, zeros (a dividend part zero, src/fast/beyond.h: its products
   and their errors), and sums, differences and roundings of those. *)
Inductive built : R -> Prop :=
  | product_of : forall u v, operand u -> operand v -> built (u * v)
  | zero_of : built 0
  | rounded : forall x, built x -> built (rd rnd x)
  | sum_of : forall x y, built x -> built y -> built (x + y)
  | difference_of : forall x y, built x -> built y -> built (x - y).

Lemma built_multiple : forall x, built x -> multiple (-232) x.
Proof.
  induction 1.
  - destruct H as [Hu Ru], H0 as [Hv Rv].
    replace (-232)%Z with ((lowest - 52) + (lowest - 52))%Z by (unfold lowest; lia).
    apply multiple_mult; now apply double_multiple.
  - exists 0%Z. unfold F2R. simpl. ring.
  - now apply multiple_round.
  - now apply multiple_plus.
  - now apply multiple_minus.
Qed.

(* Every exact result in the products' errors (fma(a, b, -p)), the
   divisor's sum and the numerators' sums: zero or at least 2^-232. *)
Theorem built_normal : forall x, built x -> x = 0 \/ pow2 (-232) <= Rabs x.
Proof. intros x H. apply multiple_zero_or_above, built_multiple, H. Qed.
End Rounding.

(* What Range.v's normal_as_unbounded asks of an exact result. *)
Definition normal z := z = 0 \/ pow2 (-1022) <= Rabs z.

Lemma normal_of_multiple : forall k z, (-1022 <= k)%Z -> multiple k z -> normal z.
Proof.
  intros k z H M. destruct (multiple_zero_or_above k z M) as [Z|A]; [now left|right].
  apply Rle_trans with (pow2 k); [now apply bpow_le | exact A].
Qed.

Lemma multiple_0 : forall k, multiple k 0.
Proof. intros k. exists 0%Z. unfold F2R. simpl. ring. Qed.

Lemma double_round : forall rnd { valid_rnd : Valid_rnd rnd } x, double (rd rnd x).
Proof. intros. apply generic_format_round; auto with typeclass_instances. Qed.

Lemma double_bpow : forall e, (emin <= e)%Z -> double (pow2 e).
Proof. intros e H. apply generic_format_FLT_bpow; [reflexivity | exact H]. Qed.

Section Quotient.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Notation rd := (rd rnd).

Lemma rounded_within : forall lo hi z, double lo -> double hi -> lo <= z <= hi -> lo <= rd z <= hi.
Proof.
  intros lo hi z Hl Hh [H1 H2]. unfold Double.rd. split.
  - rewrite <- (round_generic radix2 fexp rnd lo Hl). apply round_le; auto with typeclass_instances.
  - rewrite <- (round_generic radix2 fexp rnd hi Hh). apply round_le; auto with typeclass_instances.
Qed.

Lemma round_nonneg : forall z, 0 <= z -> 0 <= rd z.
Proof.
  intros z H. unfold Double.rd. rewrite <- (round_0 radix2 fexp rnd).
  apply round_le; auto with typeclass_instances.
Qed.

(* The divisor's parts, |small| <= |large| < 2^highest, both operands. *)
Variables large small : R.
Hypothesis large_operand : operand large.
Hypothesis small_operand : operand small.
Hypothesis ordered : Rabs small <= Rabs large.
Hypothesis large_range : Rabs large < pow2 highest.

Let sD := rd (rd (large * large) + rd (small * small)).
Let ri := rd (1 / sD).

Lemma square_bounds : forall v, operand v -> Rabs v < pow2 highest ->
  pow2 (-128) <= rd (v * v) <= pow2 128.
Proof.
  intros v [Hv Rv] Lv.
  apply rounded_within; try (apply double_bpow; unfold emin; lia).
  replace (v * v) with (Rabs v * Rabs v) by (rewrite <- Rabs_mult; apply Rabs_pos_eq; nra).
  replace (-128)%Z with (lowest + lowest)%Z by (unfold lowest; lia).
  replace 128%Z with (highest + highest)%Z by (unfold highest; lia).
  rewrite !bpow_plus. split; [apply Rmult_le_compat; auto using bpow_ge_0 | ].
  apply Rmult_le_compat; auto using Rabs_pos; lra.
Qed.

Lemma divisor_bounds : pow2 (-128) <= sD <= pow2 129.
Proof.
  assert (L := square_bounds large large_operand large_range).
  assert (S := square_bounds small small_operand ltac:(lra)).
  unfold sD. apply rounded_within; try (apply double_bpow; unfold emin; lia).
  replace 129%Z with (128 + 1)%Z by lia. rewrite bpow_plus.
  assert (0 < pow2 (-128)) by apply bpow_gt_0.
  change (pow2 1) with 2. lra.
Qed.

Lemma reciprocal_bounds : pow2 (-129) <= ri <= pow2 128.
Proof.
  destruct divisor_bounds as [D1 D2].
  assert (0 < pow2 (-128)) by apply bpow_gt_0.
  unfold ri. apply rounded_within; try (apply double_bpow; unfold emin; lia).
  split.
  - replace (pow2 (-129)) with (/ pow2 129) by (rewrite <- bpow_opp; reflexivity).
    unfold Rdiv. rewrite Rmult_1_l. apply Rinv_le_contravar; lra.
  - replace (pow2 128) with (/ pow2 (-128)) by (rewrite <- bpow_opp; reflexivity).
    unfold Rdiv. rewrite Rmult_1_l. apply Rinv_le_contravar; lra.
Qed.

Lemma reciprocal_normal : normal (1 / sD).
Proof.
  destruct divisor_bounds as [D1 D2]. right.
  assert (0 < pow2 (-128)) by apply bpow_gt_0.
  rewrite Rabs_pos_eq by (unfold Rdiv; rewrite Rmult_1_l; apply Rlt_le, Rinv_0_lt_compat; lra).
  apply Rle_trans with (pow2 (-129)); [apply bpow_le; lia|].
  replace (pow2 (-129)) with (/ pow2 129) by (rewrite <- bpow_opp; reflexivity).
  unfold Rdiv. rewrite Rmult_1_l. apply Rinv_le_contravar; lra.
Qed.

(* A numerator's pair, built as above, and the divisor's low part. *)
Variables ns nlo Dlo : R.
Hypothesis ns_built : built rnd ns.
Hypothesis nlo_built : built rnd nlo.
Hypothesis Dlo_built : built rnd Dlo.

Lemma sD_built : built rnd sD.
Proof.
  unfold sD. apply rounded, sum_of; apply rounded, product_of; assumption.
Qed.

Let qq := rd (ns * ri).
Let r1 := rd (ns - qq * sD).
Let r2 := rd (r1 + nlo).
Let res := rd (r2 - qq * Dlo).
Let lo := rd (res * ri).

Lemma product_above : forall j k x y, pow2 j <= Rabs x -> pow2 k <= Rabs y -> pow2 (j + k) <= Rabs (x * y).
Proof.
  intros j k x y Hx Hy. rewrite Rabs_mult, bpow_plus.
  apply Rmult_le_compat; auto using bpow_ge_0.
Qed.

Lemma quotient_multiple : multiple (-413) qq.
Proof.
  destruct (built_normal rnd ns ns_built) as [Z|A].
  - unfold qq. rewrite Z, Rmult_0_l. unfold Double.rd. rewrite round_0 by auto with typeclass_instances.
    apply multiple_0.
  - replace (-413)%Z with (-361 - 52)%Z by lia.
    apply double_multiple; [apply double_round; auto|].
    unfold qq. apply (round_above rnd); [unfold emin; lia|].
    replace (-361)%Z with (-232 + -129)%Z by lia.
    apply product_above; [exact A|]. destruct reciprocal_bounds.
    assert (0 < pow2 (-129)) by apply bpow_gt_0. rewrite Rabs_pos_eq; lra.
Qed.

Lemma residual_multiple : multiple (-645) (ns - qq * sD) /\ multiple (-645) (r1 + nlo)
  /\ multiple (-645) (r2 - qq * Dlo).
Proof.
  assert (Q := quotient_multiple).
  assert (N := multiple_le (-645) (-232) ns ltac:(lia) (built_multiple rnd ns ns_built)).
  assert (L := multiple_le (-645) (-232) nlo ltac:(lia) (built_multiple rnd nlo nlo_built)).
  assert (QD : multiple (-645) (qq * sD)).
  { replace (-645)%Z with (-413 + -232)%Z by lia. apply multiple_mult; [exact Q|].
    apply (built_multiple rnd), sD_built. }
  assert (QL : multiple (-645) (qq * Dlo)).
  { replace (-645)%Z with (-413 + -232)%Z by lia. apply multiple_mult; [exact Q|].
    now apply (built_multiple rnd). }
  assert (R1 : multiple (-645) (ns - qq * sD)) by now apply multiple_minus.
  assert (R2 : multiple (-645) (r1 + nlo)) by (apply multiple_plus; [now apply (multiple_round rnd) | exact L]).
  split; [exact R1|]. split; [exact R2|].
  apply multiple_minus; [now apply (multiple_round rnd) | exact QL].
Qed.

Lemma correction_normal : normal (res * ri) /\ (lo = 0 \/ pow2 (-774) <= Rabs lo).
Proof.
  destruct residual_multiple as (_ & _ & R).
  assert (M := multiple_round rnd (-645) _ R). fold res in M.
  destruct reciprocal_bounds as [I1 I2].
  assert (0 < pow2 (-129)) by apply bpow_gt_0.
  destruct (multiple_zero_or_above (-645) res M) as [Z|A].
  - split; [left; rewrite Z; ring|left]. unfold lo. rewrite Z, Rmult_0_l. unfold Double.rd.
    now rewrite round_0 by auto with typeclass_instances.
  - assert (P : pow2 (-774) <= Rabs (res * ri)).
    { replace (-774)%Z with (-645 + -129)%Z by lia. apply product_above; [exact A|].
      rewrite Rabs_pos_eq; lra. }
    split.
    + right. apply Rle_trans with (pow2 (-774)); [apply bpow_le; lia | exact P].
    + right. apply (round_above rnd); [unfold emin; lia | exact P].
Qed.

(* The bound, fma(|Tp|, with_r, kq): Tp the rounded product that r
   enters, kWithR and kPart positive doubles of at least 2^-100. That
   product is zero where its dividend part is (beyond.h), and the numerator
   then the other product, rounded: not zero. *)
Variables T kW kP : R.
Definition T_product := exists u v, operand u /\ operand v /\ T = u * v.
Hypothesis T_product_or_zero : T_product \/ (T = 0 /\ ns <> 0).
Hypothesis kW_double : double kW.
Hypothesis kP_double : double kP.
Hypothesis constants_above : pow2 (-100) <= kW /\ pow2 (-100) <= kP.

Let with_r := rd (kW * ri).
Let kq := rd (kP * Rabs qq).
Let Bc := rd (Rabs (rd T) * with_r + kq).

Lemma bound_above : T_product ->
  normal (kW * ri) /\ normal (kP * Rabs qq) /\ pow2 (-357) <= Rabs (rd T) * with_r + kq /\ pow2 (-357) <= Bc.
Proof.
  intros T_product. destruct reciprocal_bounds as [I1 I2]. destruct constants_above as [W P].
  assert (0 < pow2 (-100)) by apply bpow_gt_0.
  assert (0 < pow2 (-129)) by apply bpow_gt_0.
  assert (WR : pow2 (-229) <= Rabs (kW * ri)).
  { replace (-229)%Z with (-100 + -129)%Z by lia. apply product_above; rewrite Rabs_pos_eq; lra. }
  assert (WR' : pow2 (-229) <= with_r).
  { assert (H1 := round_above rnd (-229) (kW * ri) ltac:(unfold emin; lia) WR). fold with_r in H1.
    assert (0 <= with_r) by (apply round_nonneg; nra).
    rewrite Rabs_pos_eq in H1; lra. }
  assert (TP : pow2 (-128) <= Rabs (rd T)).
  { destruct T_product as (u & v & [_ U] & [_ V] & E). apply (round_above rnd); [unfold emin; lia|].
    rewrite E. replace (-128)%Z with (lowest + lowest)%Z by (unfold lowest; lia). now apply product_above. }
  assert (KQ : 0 <= kq) by (apply round_nonneg, Rmult_le_pos; [lra | apply Rabs_pos]).
  assert (S : pow2 (-357) <= Rabs (rd T) * with_r + kq).
  { replace (-357)%Z with (-128 + -229)%Z by lia. rewrite bpow_plus.
    assert (pow2 (-128) * pow2 (-229) <= Rabs (rd T) * with_r)
      by (apply Rmult_le_compat; auto using bpow_ge_0). lra. }
  split; [right; apply Rle_trans with (pow2 (-229)); [apply bpow_le; lia | exact WR]|].
  split.
  - destruct quotient_multiple as [m E].
    destruct (multiple_zero_or_above (-413) qq (ex_intro _ m E)) as [Z|A].
    + left. rewrite Z, Rabs_R0. ring.
    + right. apply Rle_trans with (pow2 (-513)); [apply bpow_le; lia|].
      replace (-513)%Z with (-100 + -413)%Z by lia. apply product_above; [rewrite Rabs_pos_eq; lra|].
      rewrite Rabs_Rabsolu. exact A.
  - split; [exact S|].
    assert (0 < pow2 (-357)) by apply bpow_gt_0.
    assert (S' : pow2 (-357) <= Rabs (Rabs (rd T) * with_r + kq)) by (rewrite Rabs_pos_eq; lra).
    assert (H2 := round_above rnd (-357) _ ltac:(unfold emin; lia) S').
    fold Bc in H2.
    assert (0 <= Bc) by (apply round_nonneg; lra).
    rewrite Rabs_pos_eq in H2; lra.
Qed.

(* T = 0: the bound is kq, above 2^-461 (qq above 2^-361). *)
Lemma quotient_above : ns <> 0 -> pow2 (-361) <= Rabs qq.
Proof.
  intros NZ. destruct (built_normal rnd ns ns_built) as [Z|A]; [contradiction|].
  destruct reciprocal_bounds. assert (0 < pow2 (-129)) by apply bpow_gt_0.
  unfold qq. apply (round_above rnd); [unfold emin; lia|].
  replace (-361)%Z with (-232 + -129)%Z by lia.
  apply product_above; [exact A | rewrite Rabs_pos_eq; lra].
Qed.

Lemma bound_above_no_product : T = 0 -> ns <> 0 ->
  normal (kW * ri) /\ normal (kP * Rabs qq) /\ pow2 (-461) <= Rabs (rd T) * with_r + kq /\ pow2 (-461) <= Bc.
Proof.
  intros TZ NZ. destruct reciprocal_bounds as [I1 I2]. destruct constants_above as [W P].
  assert (0 < pow2 (-100)) by apply bpow_gt_0.
  assert (0 < pow2 (-129)) by apply bpow_gt_0.
  assert (Q := quotient_above NZ).
  assert (KP : pow2 (-461) <= Rabs (kP * Rabs qq)).
  { replace (-461)%Z with (-100 + -361)%Z by lia. apply product_above; [rewrite Rabs_pos_eq; lra|].
    now rewrite Rabs_Rabsolu. }
  assert (KQ : pow2 (-461) <= kq).
  { assert (H1 := round_above rnd (-461) _ ltac:(unfold emin; lia) KP). fold kq in H1.
    assert (0 <= kq) by (apply round_nonneg, Rmult_le_pos; [lra | apply Rabs_pos]).
    rewrite Rabs_pos_eq in H1; lra. }
  assert (T0 : Rabs (rd T) * with_r + kq = kq).
  { rewrite TZ. unfold Double.rd. rewrite round_0, Rabs_R0, Rmult_0_l, Rplus_0_l by auto with typeclass_instances.
    reflexivity. }
  split; [right; apply Rle_trans with (pow2 (-229)); [apply bpow_le; lia|];
    replace (-229)%Z with (-100 + -129)%Z by lia; apply product_above; rewrite Rabs_pos_eq; lra|].
  split; [right; apply Rle_trans with (pow2 (-461)); [apply bpow_le; lia | exact KP]|].
  rewrite T0. split; [exact KQ|].
  unfold Bc. rewrite T0. unfold Double.rd. rewrite round_generic; auto with typeclass_instances.
  unfold kq. apply double_round; auto.
Qed.

(* Each end's first addition, lo - Bc and lo + Bc. *)
Lemma ends_normal : normal (lo - Bc) /\ normal (lo + Bc).
Proof.
  assert (LM : multiple (-826) lo).
  { destruct (proj2 correction_normal) as [Z|A].
    - rewrite Z. apply multiple_0.
    - replace (-826)%Z with (-774 - 52)%Z by lia.
      apply double_multiple; [apply double_round; auto | exact A]. }
  assert (BM : multiple (-826) Bc).
  { assert (B : pow2 (-461) <= Bc).
    { destruct T_product_or_zero as [TP|[TZ NZ]].
      - destruct (bound_above TP) as (_ & _ & _ & B).
        apply Rle_trans with (pow2 (-357)); [apply bpow_le; lia | exact B].
      - now destruct (bound_above_no_product TZ NZ) as (_ & _ & _ & B). }
    apply multiple_le with (-461 - 52)%Z; [lia|].
    apply double_multiple; [apply double_round; auto|].
    assert (0 < pow2 (-461)) by apply bpow_gt_0. rewrite Rabs_pos_eq; lra. }
  split; apply normal_of_multiple with (-826)%Z; try lia.
  - now apply multiple_minus.
  - now apply multiple_plus.
Qed.
(* The bound's floor, where kWithR and kPart are at least 2^-63 (the
   code's are, halved to nearest too: check.sh checks it): above 2^-320,
   with T a product of two operands (T/D above 2^-257), or zero with the
   numerator the other product rounded, at least 2^-128 (|q| above
   2^-257). fast.h's decided takes it: ends that far apart round to one
   double only where X's store is no tiny one. *)
Lemma bound_floor : pow2 (-63) <= kW -> pow2 (-63) <= kP ->
  T_product \/ (T = 0 /\ pow2 (-128) <= Rabs ns) -> pow2 (-320) <= Bc.
Proof.
  intros W P H. destruct reciprocal_bounds as [I1 I2].
  assert (0 < pow2 (-63)) by apply bpow_gt_0.
  assert (0 < pow2 (-129)) by apply bpow_gt_0.
  assert (0 < pow2 (-320)) by apply bpow_gt_0.
  assert (KQ0 : 0 <= kq) by (apply round_nonneg, Rmult_le_pos; [lra | apply Rabs_pos]).
  assert (WR0 : 0 <= with_r) by (apply round_nonneg; nra).
  assert (S : pow2 (-320) <= Rabs (rd T) * with_r + kq).
  { destruct H as [(u & v & [_ U] & [_ V] & E)|[TZ NS]].
    - assert (TP : pow2 (-128) <= Rabs (rd T)).
      { apply (round_above rnd); [unfold emin; lia|].
        rewrite E. replace (-128)%Z with (lowest + lowest)%Z by (unfold lowest; lia). now apply product_above. }
      assert (WR : pow2 (-192) <= with_r).
      { assert (A : pow2 (-192) <= Rabs (kW * ri)).
        { replace (-192)%Z with (-63 + -129)%Z by lia. apply product_above; rewrite Rabs_pos_eq; lra. }
        assert (K := round_above rnd (-192) _ ltac:(unfold emin; lia) A). fold with_r in K.
        rewrite Rabs_pos_eq in K; lra. }
      assert (M : pow2 (-128) * pow2 (-192) <= Rabs (rd T) * with_r)
        by (apply Rmult_le_compat; auto using bpow_ge_0).
      rewrite <- bpow_plus in M. replace (-128 + -192)%Z with (-320)%Z in M by lia. lra.
    - assert (Q : pow2 (-257) <= Rabs qq).
      { unfold qq. apply (round_above rnd); [unfold emin; lia|].
        replace (-257)%Z with (-128 + -129)%Z by lia.
        apply product_above; [exact NS | rewrite Rabs_pos_eq; lra]. }
      assert (A : pow2 (-320) <= Rabs (kP * Rabs qq)).
      { replace (-320)%Z with (-63 + -257)%Z by lia. apply product_above; [rewrite Rabs_pos_eq; lra|].
        now rewrite Rabs_Rabsolu. }
      assert (K := round_above rnd (-320) _ ltac:(unfold emin; lia) A). fold kq in K.
      rewrite Rabs_pos_eq in K by exact KQ0.
      assert (0 <= Rabs (rd T) * with_r) by (apply Rmult_le_pos; [apply Rabs_pos | exact WR0]). lra. }
  assert (S' : pow2 (-320) <= Rabs (Rabs (rd T) * with_r + kq)) by (rewrite Rabs_pos_eq; lra).
  assert (F := round_above rnd (-320) _ ltac:(unfold emin; lia) S'). fold Bc in F.
  assert (0 <= Bc) by (apply round_nonneg; lra).
  rewrite Rabs_pos_eq in F; lra.
Qed.
End Quotient.
